/*
 * Forwards each event unchanged to JUCE's shared analytics object, with no filtering or buffering
 * here.
 */
#include "foundation/analytics/Analytics.h"

#include <juce_analytics/juce_analytics.h>

namespace analytics
{

void logEvent (const juce::String& name, const juce::StringPairArray& parameters, int type)
{
    juce::Analytics::getInstance()->logEvent (name, parameters, type);
}

} // namespace analytics
