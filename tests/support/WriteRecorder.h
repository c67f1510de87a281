#pragma once

#include "foundation/tree/ScopedListener.h"

#include <juce_data_structures/juce_data_structures.h>
#include <vector>

namespace test_support
{

/** Every property change of a node and of the nodes below it, in the order they arrive. */
struct WriteRecorder final : juce::ValueTree::Listener
{
    explicit WriteRecorder (juce::ValueTree node) : tree (std::move (node)) {}

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        writes.push_back ({property.toString(), changed[property]});
        nodes.add (changed.getType().toString());
    }

    juce::StringArray names() const
    {
        juce::StringArray result;

        for (const auto& write : writes)
            result.add (write.first);

        return result;
    }

    /** How many writes of the property arrived. */
    int count (const juce::String& property) const
    {
        int found = 0;

        for (const auto& write : writes)
            found += write.first == property ? 1 : 0;

        return found;
    }

    void clear()
    {
        writes.clear();
        nodes.clear();
    }

    juce::ValueTree tree;
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> registration{tree, *this};
    std::vector<std::pair<juce::String, juce::var>> writes;
    juce::StringArray nodes;
};

} // namespace test_support
