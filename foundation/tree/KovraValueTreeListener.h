#pragma once

#include "foundation/tree/KovraValueTree.h"

namespace UI
{

/** Base of the views that follow a node of the model tree; keeps the handle it was given.

    The destructor leaves every registration in place: a view that registered
    itself must remove itself in its own destructor.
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
