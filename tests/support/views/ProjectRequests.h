#pragma once

#include "foundation/tree/Identifiers.h"
#include "foundation/tree/KovraValueTree.h"
#include "foundation/tree/ScopedListener.h"

#include <vector>

namespace test_support
{

/** Answers a project node's requests as the project model does, before the write returns: a type
    listed in "separation_to_create" becomes pending, one listed in "separation_to_cancel" stops being
    pending, and both lists are emptied. Every cancel request is recorded in the order it came. */
class ProjectRequests final : public juce::ValueTree::Listener
{
public:
    /** Answers the node's requests; each cancel is also appended, as (project, type), to the log if one
        is given, so that several projects' cancels can be put in one order. */
    explicit ProjectRequests (juce::ValueTree projectNode,
                              std::vector<std::pair<int, int>>* cancelLog = nullptr)
        : node (std::move (projectNode)), log (cancelLog)
    {
        listener.attach (node);
    }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        if (changed != node)
            return;

        if (property == ids::separationToCreate)
            move (property, true);
        else if (property == ids::separationToCancel)
            move (property, false);
    }

    std::vector<int> cancelled;

private:
    void move (const juce::Identifier& requests, bool addToPending)
    {
        auto pending = KovraValueTree::getIntArray (node, ids::pendingSeparation);

        for (const auto type : KovraValueTree::getIntArray (node, requests))
        {
            if (addToPending)
            {
                pending.add (type);
            }
            else
            {
                cancelled.push_back (type);
                pending.removeAllInstancesOf (type);

                if (log != nullptr)
                    log->emplace_back (KovraValueTree::getInt (node, ids::projectId), type);
            }
        }

        KovraValueTree::setIntArrayExcludingListener (node, this, ids::pendingSeparation, pending);
        KovraValueTree::setIntArrayExcludingListener (node, this, requests, {});
    }

    juce::ValueTree node;
    std::vector<std::pair<int, int>>* log;
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> listener{*this};
};

} // namespace test_support
