#include "app/analytics/AnalyticsUserProperties.h"
#include "app/analytics/GoogleAnalyticsDestination.h"
#include "app/analytics/UsageAnalytics.h"
#include "standin/StandIn.h"
#include "support/app/ShellFixture.h"

#include <juce_analytics/juce_analytics.h>

namespace
{
using test_support::pumpMessagesUntil;
using Event = juce::AnalyticsDestination::AnalyticsEvent;

/** Keeps what reaches the framework's destinations; every destination goes when the test ends. */
struct RecordedEvents
{
    struct Destination final : juce::AnalyticsDestination
    {
        explicit Destination (std::vector<Event>& e) : events (e) {}
        void logEvent (const AnalyticsEvent& event) override { events.push_back (event); }
        // A reference, because the framework owns and deletes the destination while the test still
        // reads the events from the enclosing struct.
        std::vector<Event>& events;
    };

    RecordedEvents() { juce::Analytics::getInstance()->addDestination (new Destination (events)); }
    // Clearing deletes the destinations while the vector they write to still exists, since members
    // are destroyed after this body. It also removes a collector destination that a window added.
    ~RecordedEvents() { juce::Analytics::getInstance()->getDestinations().clear(); }

    juce::StringArray names() const
    {
        juce::StringArray result;

        for (const auto& event : events)
            result.add (event.name);

        return result;
    }

    std::vector<Event> events;
};

int collectorDestinations()
{
    auto count = 0;

    // The cast leaves out other kinds of destination, such as the one RecordedEvents adds.
    for (auto* destination : juce::Analytics::getInstance()->getDestinations())
        count += dynamic_cast<GoogleAnalyticsDestination*> (destination) != nullptr ? 1 : 0;

    return count;
}

class UsageAnalyticsTest : public test_support::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // A fatal failure here keeps the test body from running, so no test goes on without a
        // collector to talk to.
        ASSERT_TRUE (collector.isRunning()) << collector.getStartError();
        collector.setReply ("POST", "/batch", "{\"status\": 200}");
        GoogleAnalyticsDestination::overrideCollectorAddress (collector.getBaseUrl());

        // No update check at launch: only analytics reaches out here.
        userSettings().setValue (settings_keys::updateCheckAtLaunchApp, false);
    }

    void TearDown() override
    {
        GoogleAnalyticsDestination::overrideCollectorAddress ({});
        ShellFixture::TearDown();
    }

    /** The hit lines the collector received, in order. */
    juce::StringArray hits() const
    {
        // One request can carry several hits, one per line: bodies of two lines and one line give
        // three entries.
        juce::StringArray lines;

        for (const auto& request : collector.getRequests())
            if (request["path"] == "/batch")
                lines.addArray (juce::StringArray::fromLines (request["body"].toString()));

        return lines;
    }

    // Tells a missing key from an empty value: "el=" yields an empty string, while a hit without
    // cd3 yields "(absent)". Matching the key together with "=" keeps cd1 from matching a pair
    // such as "cd10=x". Values are returned as sent, without decoding.
    static juce::String field (const juce::String& hit, const juce::String& key)
    {
        for (const auto& pair : juce::StringArray::fromTokens (hit, "&", {}))
            if (pair.startsWith (key + "="))
                return pair.fromFirstOccurrenceOf ("=", false, false);

        return "(absent)";
    }

    test_support::StandIn collector;
};

TEST_F (UsageAnalyticsTest, ClientIdIsARandomUuidMadeOnceAndKept)
{
    RecordedEvents recorded;
    // An unusable stored value must be replaced rather than sent as the user ID.
    userSettings().setValue (settings_keys::analyticsClientId, "not a uuid");

    setAnalyticsUserId();
    juce::Analytics::getInstance()->logEvent ("first", {});
    const auto clientId = userSettings().getValue (settings_keys::analyticsClientId);
    EXPECT_FALSE (juce::Uuid (clientId).isNull());
    EXPECT_NE (clientId, "not a uuid");

    // A second call must find the stored id valid and leave it alone, so both events carry the
    // same user ID.
    setAnalyticsUserId();
    juce::Analytics::getInstance()->logEvent ("second", {});
    EXPECT_EQ (userSettings().getValue (settings_keys::analyticsClientId), clientId);

    ASSERT_EQ (recorded.events.size(), 2u);
    EXPECT_EQ (recorded.events[0].userID, clientId);
    EXPECT_EQ (recorded.events[1].userID, clientId);

    userSettings().removeValue (settings_keys::analyticsClientId);
    setAnalyticsUserId();
    EXPECT_NE (userSettings().getValue (settings_keys::analyticsClientId), clientId)
        << "a new settings file is a new client";
}

TEST_F (UsageAnalyticsTest, UserPropertiesKeepTheOrderOfTheirFirstSetting)
{
    setSystemUserProperties();
    setApplicationUserProperties();
    setScreenUserProperty();

    // Setting cd1 again may change its value but not its place: it must stay first and not move
    // behind sr.
    juce::StringPairArray again;
    again.set ("cd1", "Linux");
    AnalyticsUserProperties::getInstance()->setProperties (again);

    const auto& properties = AnalyticsUserProperties::getInstance()->getProperties();
    // The comparison covers the whole list, so a key left over from elsewhere, such as cd3, fails
    // it as well as a wrong order does.
    EXPECT_EQ (properties.getAllKeys(), juce::StringArray ("cd1", "ul", "an", "av", "sr"));
    EXPECT_EQ (properties["cd1"], "Linux");
    EXPECT_EQ (properties["an"], "KOVRA4STEMS");
    EXPECT_EQ (properties["av"], "4.1");

    // The expected text is width, "x", height, so a total area of 1920 by 1080 pixels gives
    // "1920x1080".
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (properties["sr"], juce::String (display->totalArea.getWidth()) + "x" +
                                     juce::String (display->totalArea.getHeight()));
}

TEST_F (UsageAnalyticsTest, StartLogsEnableThenStartAndAKeyPressNamesTheCommandsEvent)
{
    state->separation = true;
    auto window = makeWindow();
    EXPECT_EQ (collectorDestinations(), 1);

    const juce::KeyPress ctrlE ('e', juce::ModifierKeys::ctrlModifier, 0);
    ASSERT_TRUE (window->getMainComponent()->getExportDialog() == nullptr);
    // The key goes straight to the command manager's mappings, so the test does not depend on the
    // window having keyboard focus.
    EXPECT_TRUE (
        juce::SharedResourcePointer<juce::ApplicationCommandManager>()->getKeyMappings()->keyPressed (
            ctrlE, window.get()));

    // Hits arrive asynchronously. Waiting for at least three and then asserting exactly three lets
    // a surplus hit fail with all lines printed.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return hits().size() >= 3; }));
    const auto lines = hits();
    ASSERT_EQ (lines.size(), 3) << lines.joinIntoString ("\n");

    EXPECT_EQ (field (lines[0], "ea"), "enable_usage_analytics");
    EXPECT_EQ (field (lines[0], "ec"), "Session");
    EXPECT_EQ (field (lines[0], "el"), "true");
    EXPECT_EQ (field (lines[0], "cd3"), "(absent)") << "the language is set after this event";

    EXPECT_EQ (field (lines[1], "ea"), "start");
    EXPECT_EQ (field (lines[1], "el"), "");
    EXPECT_EQ (field (lines[1], "cd3"), "english");

    EXPECT_EQ (field (lines[2], "ea"), "key_ask_export");
    EXPECT_EQ (field (lines[2], "ec"), "Trigger");

    for (const auto& line : lines)
    {
        EXPECT_EQ (field (line, "cid"), userSettings().getValue (settings_keys::analyticsClientId));
        EXPECT_EQ (field (line, "cd1"), "Linux");
    }

    const auto keys = [] (const juce::String& hit)
    {
        juce::StringArray names;

        for (const auto& pair : juce::StringArray::fromTokens (hit, "&", {}))
            names.add (pair.upToFirstOccurrenceOf ("=", false, false));

        return names.joinIntoString (",");
    };

    // Fixes the order on the wire: the hit's own fields come first, then the user properties in
    // the order of their first setting, with cd2 and cd3 behind the five checked above.
    EXPECT_EQ (keys (lines[1]), "v,aip,tid,t,cid,ec,ea,el,cd1,ul,an,av,sr,cd2,cd3");
}

TEST_F (UsageAnalyticsTest, LanguageChangeKeepsOneDestinationAndAnalyticsRunning)
{
    auto window = makeWindow();
    // Added after the window is made, so the events of the launch are not recorded and "stop" can
    // be the only name expected below.
    RecordedEvents recorded;

    window->menuItemSelected (1001, MainWindow::optionsMenuIndex);
    answer (0, true); // Restart
    ASSERT_EQ (state->modelsMade, 2);

    EXPECT_EQ (collectorDestinations(), 1) << "no second destination, so no doubled events";
    window.reset();
    EXPECT_EQ (recorded.names(), juce::StringArray ("stop")) << "not left suspended";
    EXPECT_EQ (AnalyticsUserProperties::getInstance()->getProperties()["cd3"], "spanish");
}

TEST_F (UsageAnalyticsTest, NothingIsSentWhenTheUserTurnedAnalyticsOff)
{
    // Stored before the window is made, because the expectation is that no collector destination
    // is added at all.
    userSettings().setValue (settings_keys::usageAnalytics, false);
    RecordedEvents recorded;

    state->separation = true;
    auto window = makeWindow();
    juce::SharedResourcePointer<juce::ApplicationCommandManager>()->getKeyMappings()->keyPressed (
        juce::KeyPress ('e', juce::ModifierKeys::ctrlModifier, 0), window.get());
    window.reset();

    EXPECT_EQ (collectorDestinations(), 0);
    EXPECT_TRUE (recorded.events.empty()) << recorded.names().joinIntoString (", ");
    // That nothing arrives cannot be waited for as a condition, so a fixed 300 ms gives a late hit
    // the time to show up.
    test_support::pumpMessagesFor (300);
    EXPECT_TRUE (hits().isEmpty());
}

} // namespace
