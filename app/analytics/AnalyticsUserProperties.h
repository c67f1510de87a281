#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

/** Every analytics user property set so far, in the order each key was first set.

    One instance per process, made on first use and deleted with the framework's
    deleted-at-shutdown objects. Message thread only.
*/
class AnalyticsUserProperties : private juce::DeletedAtShutdown
{
public:
    AnalyticsUserProperties() = default;
    ~AnalyticsUserProperties() override;

    // The keys: Measurement Protocol parameters, "cd1" to "cd3" being custom dimensions.
    static constexpr const char* operatingSystemKey = "cd1";
    static constexpr const char* displayLanguageKey = "ul";
    static constexpr const char* applicationNameKey = "an";
    static constexpr const char* applicationVersionKey = "av";
    static constexpr const char* screenSizeKey = "sr";
    static constexpr const char* audioDeviceKey = "cd2";
    static constexpr const char* interfaceLanguageKey = "cd3";

    /** Merges the pairs (a known key keeps its place and takes the new value, a new key goes last),
        then hands the whole set to the framework's analytics object. */
    void setProperties (const juce::StringPairArray& pairs);

    /** Sets one property on the process's instance, when there is one. */
    static void setProperty (const juce::String& key, const juce::String& value);

    const juce::StringPairArray& getProperties() const noexcept { return properties; }

    JUCE_DECLARE_SINGLETON (AnalyticsUserProperties, false)

private:
    juce::StringPairArray properties{true};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalyticsUserProperties)
};
