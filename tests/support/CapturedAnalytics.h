#pragma once

#include <juce_analytics/juce_analytics.h>
#include <vector>

namespace test_support
{

/** An analytics destination that keeps every event logged while it lives.

    Takes the place of all other destinations and resumes analytics, so events
    are delivered at once; both are undone at the end.
*/
class CapturedAnalytics
{
public:
    struct Event
    {
        juce::String name;
        juce::StringPairArray parameters;
        int type;
    };

    CapturedAnalytics()
    {
        auto* analytics = juce::Analytics::getInstance();
        analytics->getDestinations().clear();
        analytics->addDestination (new Destination (events));
        analytics->setSuspended (false);
    }

    ~CapturedAnalytics() { juce::Analytics::getInstance()->getDestinations().clear(); }

    CapturedAnalytics (const CapturedAnalytics&) = delete;
    CapturedAnalytics& operator= (const CapturedAnalytics&) = delete;

    juce::StringArray names() const
    {
        juce::StringArray result;

        for (const auto& event : events)
            result.add (event.name);

        return result;
    }

    std::vector<Event> events;

private:
    struct Destination final : juce::AnalyticsDestination
    {
        explicit Destination (std::vector<Event>& e) : target (e) {}

        void logEvent (const AnalyticsEvent& event) override
        {
            target.push_back ({event.name, event.parameters, event.eventType});
        }

        std::vector<Event>& target;
    };
};

} // namespace test_support
