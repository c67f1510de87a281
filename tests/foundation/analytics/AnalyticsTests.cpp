/*
 * Checks which analytics events get through to the framework and under which names. RecordedEvents
 * adds a destination to the global juce::Analytics object, and that destination copies each event
 * into a vector which the tests compare with the expected names. As the analytics object is shared
 * by the whole process, the recorder empties its destinations and lifts any suspension when it
 * goes.
 */
#include <gtest/gtest.h>
#include <juce_analytics/juce_analytics.h>

#include "foundation/analytics/Analytics.h"
#include "foundation/analytics/CommandEvents.h"

namespace
{
using Invocation = juce::ApplicationCommandTarget::InvocationInfo;

/** Collects what reaches the framework's destinations; removed again when the test ends. */
struct RecordedEvents
{
    // Holds a reference to the recorder, so it must be removed from the analytics object before
    // the recorder's members are destroyed.
    struct Destination final : public juce::AnalyticsDestination
    {
        explicit Destination (RecordedEvents& o) : owner (o) {}
        void logEvent (const AnalyticsEvent& e) override { owner.events.push_back (e); }
        RecordedEvents& owner;
    };

    // The analytics object takes ownership of the destination, which is why it is created with new
    // and not deleted here.
    RecordedEvents() { juce::Analytics::getInstance()->addDestination (new Destination (*this)); }
    ~RecordedEvents()
    {
        // Clears all destinations, not just this recorder's own, so two recorders cannot be used
        // side by side.
        juce::Analytics::getInstance()->getDestinations().clear();
        juce::Analytics::getInstance()->setSuspended (false);
    }

    std::vector<juce::String> names() const
    {
        std::vector<juce::String> result;
        for (const auto& e : events)
            result.push_back (e.name);
        return result;
    }

    std::vector<juce::AnalyticsDestination::AnalyticsEvent> events;
};
} // namespace

TEST (Analytics, EventsReachTheDestinationsWithParametersAndTypeUnlessSuspended)
{
    RecordedEvents recorded;

    juce::StringPairArray label;
    label.set (analytics_events::labelKey, "true");
    analytics::logEvent (analytics_events::enableUsageAnalytics, label, analytics_events::sessionEvent);
    analytics::logEvent (analytics_events::dragImport);

    // An event logged during a suspension is dropped rather than kept for later: "stop" is still
    // absent after the suspension is lifted.
    juce::Analytics::getInstance()->setSuspended (true);
    analytics::logEvent (analytics_events::stop, {}, analytics_events::sessionEvent);
    juce::Analytics::getInstance()->setSuspended (false);

    ASSERT_EQ (recorded.names(), (std::vector<juce::String>{"enable_usage_analytics", "drag_import"}));
    EXPECT_EQ (recorded.events[0].eventType, 1);
    EXPECT_EQ (recorded.events[0].parameters["label"], "true");
    // An event logged with its name alone gets type 0 and no parameters.
    EXPECT_EQ (recorded.events[1].eventType, 0);
    EXPECT_EQ (recorded.events[1].parameters.size(), 0);
}

TEST (Analytics, CommandEventsAreNamedByHowTheCommandWasInvoked)
{
    struct Case
    {
        const analytics_events::CommandEvent& event;
        Invocation::InvocationMethod method;
        const char* expected; // nullptr: nothing logged
    };

    // The name is a prefix for the way of invoking plus the command's own name, so askImport from
    // a menu gives "menu_ask_import". Not every command is logged for every way: askOpen invoked
    // directly gives nothing.
    const Case cases[] = {
        {analytics_events::askImport, Invocation::fromKeyPress, "key_ask_import"},
        {analytics_events::askImport, Invocation::fromMenu, "menu_ask_import"},
        {analytics_events::askImport, Invocation::fromButton, "button_ask_import"},
        {analytics_events::askImport, Invocation::direct, "direct_ask_import"},
        {analytics_events::askOpen, Invocation::direct, nullptr},
        {analytics_events::save, Invocation::fromButton, nullptr},
        {analytics_events::zoomMoveLeft, Invocation::fromKeyPress, "key_zoom_move_left"},
        {analytics_events::zoomIn, Invocation::direct, nullptr},
        {analytics_events::askExport, Invocation::fromButton, "button_ask_export"},
    };

    RecordedEvents recorded;
    std::vector<juce::String> expected;

    for (const auto& c : cases)
    {
        analytics::logCommandEvent (c.event, c.method);
        if (c.expected != nullptr)
            expected.push_back (c.expected);
    }

    // Comparing the whole list in order also catches an event that was logged where the table
    // expects none.
    EXPECT_EQ (recorded.names(), expected);
    for (const auto& e : recorded.events)
        EXPECT_EQ (e.eventType, analytics_events::triggerEvent);
}
