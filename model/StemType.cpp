/*
 * Maps stem type numbers to names through one table, built on first use and shared by both lookups
 * without a lock, hence the message-thread assertions.
 */
#include "model/StemType.h"

#include <juce_events/juce_events.h>

namespace
{
std::map<int, juce::String>& stemTypeNames()
{
    static std::map<int, juce::String> names{
        {0, "Vocals"}, {1, "Drums"}, {2, "Bass"}, {3, "Backing"}, {4, "Other"}};
    return names;
}
} // namespace

const std::map<int, juce::String>& getStemTypeNames()
{
    JUCE_ASSERT_MESSAGE_THREAD;
    return stemTypeNames();
}

const juce::String& getStemTypeName (int type)
{
    JUCE_ASSERT_MESSAGE_THREAD;
    // Inserting an unknown number leaves references to other names valid, as std::map does not
    // move its entries.
    return stemTypeNames()[type];
}
