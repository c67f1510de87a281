/*
 * Merges new pairs into one process-wide set and passes the whole set to the framework each time,
 * so a caller needs to supply just the values that changed.
 */
#include "app/analytics/AnalyticsUserProperties.h"

#include <juce_analytics/juce_analytics.h>

JUCE_IMPLEMENT_SINGLETON (AnalyticsUserProperties)

AnalyticsUserProperties::~AnalyticsUserProperties()
{
    // Otherwise the singleton pointer would still refer to the deleted object.
    clearSingletonInstance();
}

void AnalyticsUserProperties::setProperties (const juce::StringPairArray& pairs)
{
    for (int i = 0; i < pairs.size(); ++i)
        properties.set (pairs.getAllKeys()[i], pairs.getAllValues()[i]);

    juce::Analytics::getInstance()->setUserProperties (properties);
}

void AnalyticsUserProperties::setProperty (const juce::String& key, const juce::String& value)
{
    juce::StringPairArray pairs;
    pairs.set (key, value);

    if (auto* properties = getInstance())
        properties->setProperties (pairs);
}
