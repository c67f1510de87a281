#pragma once

#include "foundation/tree/KovraValueTree.h"

namespace UI
{

/** Base of the views that follow a node of the model tree; keeps the handle it was given.

    It registers nothing itself: a view registers through a ScopedListener
    member (foundation/tree/ScopedListener.h), which leaves with the view.
*/
class KovraValueTreeListener : public KovraValueTree::Listener
{
public:
    explicit KovraValueTreeListener (KovraValueTree handle) : valueTree (std::move (handle)) {}
    ~KovraValueTreeListener() override = default;

protected:
    KovraValueTree valueTree;
};

} // namespace UI
