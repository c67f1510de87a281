#include "app/analytics/GoogleAnalyticsDestination.h"
#include "foundation/analytics/AnalyticsEvents.h"
#include "standin/StandIn.h"
#include "support/HeldNameLookup.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
using Event = juce::AnalyticsDestination::AnalyticsEvent;
using test_support::StandIn;

Event makeEvent (const juce::String& name, int type = 0, juce::StringPairArray parameters = {},
                 juce::StringPairArray userProperties = {})
{
    return {name, type, 0, parameters, "5b0c4b9e-7a61-4f5e-9b8a-2f8f1c3d4e5a", userProperties};
}

juce::StringPairArray pairs (std::initializer_list<std::pair<const char*, const char*>> list)
{
    juce::StringPairArray result (true);

    for (const auto& [key, value] : list)
        result.set (key, juce::String::fromUTF8 (value));

    return result;
}

TEST (GoogleAnalyticsHit, FieldsComeInOrderWithTheLabelAndEscapedValues)
{
    struct Case
    {
        Event event;
        const char* expected;
    };

    const auto cid = "cid=5b0c4b9e-7a61-4f5e-9b8a-2f8f1c3d4e5a";
    const Case cases[] = {
        {makeEvent ("start", 1), "t=event&{cid}&ec=Session&ea=start&el="},
        {makeEvent ("button_solo", 0, pairs ({{"label", "Vocals"}, {"ButtonState", "On"}})),
         "t=event&{cid}&ec=Trigger&ea=button_solo&el=Vocals_On"},
        {makeEvent ("e", 2, pairs ({{"a", "a"}, {"b", ""}, {"c", "b"}})),
         "t=event&{cid}&ec=Export&ea=e&el=a__b"},
        {makeEvent ("e", 7), "t=event&{cid}&ec=&ea=e&el="},
        {makeEvent ("e", 4, pairs ({{"label", "4 Stems & more=(x)~"}})),
         "t=event&{cid}&ec=Error&ea=e&el=4%20Stems%20%26%20more%3D(x)~"},
        {makeEvent ("e", 3, pairs ({{"label", "Espa\xc3\xb1ol \xe6\x97\xa5"}})),
         "t=event&{cid}&ec=Extract&ea=e&el=Espa%C3%B1ol%20%E6%97%A5"},
        {makeEvent ("start", 1, {}, pairs ({{"cd1", "Linux"}, {"an", "KOVRA4STEMS"}, {"cd3", "english"}})),
         "t=event&{cid}&ec=Session&ea=start&el=&cd1=Linux&an=KOVRA4STEMS&cd3=english"},
    };

    GoogleAnalyticsDestination destination ("https://127.0.0.1:1", "UA-1-2", 60000);

    for (const auto& c : cases)
        EXPECT_EQ (destination.formatEvent (c.event),
                   "v=1&aip=1&tid=UA-1-2&" + juce::String (c.expected).replace ("{cid}", cid));
}

TEST (GoogleAnalyticsBackOff, DoublesUpToTenMinutesAndASuccessResetsIt)
{
    struct Case
    {
        int current;
        bool delivered;
        int expected;
    };

    const Case cases[] = {{1000, false, 2000},        {4000, false, 8000},     {1000, true, 1000},
                          {8000, true, 1000},         {400000, false, 600000}, {600000, false, 600000},
                          {2147483647, false, 600000}};

    for (const auto& c : cases)
        EXPECT_EQ (GoogleAnalyticsDestination::nextBatchPeriod (c.current, 1000, c.delivered), c.expected)
            << c.current;
}

class CollectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (collector.isRunning()) << collector.getStartError();
        collector.setReply ("POST", "/batch", "{\"status\": 200}");
    }

    juce::Array<juce::var> batches() const
    {
        juce::Array<juce::var> posted;

        for (const auto& request : collector.getRequests())
            if (request["path"] == "/batch")
                posted.add (request);

        return posted;
    }

    static juce::StringArray actionsOf (const juce::var& batch)
    {
        juce::StringArray actions;

        for (const auto& line : juce::StringArray::fromLines (batch["body"].toString()))
            actions.add (
                line.fromFirstOccurrenceOf ("&ea=", false, false).upToFirstOccurrenceOf ("&", false, false));

        return actions;
    }

    std::unique_ptr<GoogleAnalyticsDestination> makeDestination (int initialPeriodMs)
    {
        return std::make_unique<GoogleAnalyticsDestination> (collector.getBaseUrl(), "UA-1-2",
                                                             initialPeriodMs);
    }

    StandIn collector;
};

TEST_F (CollectorTest, FortyFiveEventsArriveAsTwentyTwentyAndFiveInOrder)
{
    // The first event's batch is held up and refused, so that the other 44 are queued behind it
    // before the next attempt, whatever the thread's timing.
    collector.setReply ("POST", "/batch", "{\"status\": 500, \"delay_ms\": 300}, {\"status\": 200}");

    juce::StringArray expected;
    auto destination = makeDestination (200);

    for (int i = 0; i < 45; ++i)
    {
        expected.add ("event_" + juce::String (i));
        destination->logEvent (makeEvent (expected[i]));

        if (i == 0)
        {
            ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return batches().size() == 1; }));
        }
    }

    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return batches().size() >= 4; }));
    test_support::pumpMessagesFor (300);
    const auto posted = batches();
    ASSERT_EQ (posted.size(), 4);
    EXPECT_EQ (actionsOf (posted[0]), juce::StringArray ("event_0"));

    juce::StringArray received;

    for (int i = 1; i < posted.size(); ++i)
    {
        received.addArray (actionsOf (posted[i]));
        EXPECT_EQ (posted[i]["method"], "POST");
        EXPECT_TRUE (posted[i]["body"].toString().startsWith ("v=1&aip=1&tid=UA-1-2&t=event&"));
        EXPECT_FALSE (posted[i]["body"].toString().endsWith ("\n"));
    }

    EXPECT_EQ (actionsOf (posted[1]).size(), 20);
    EXPECT_EQ (actionsOf (posted[2]).size(), 20);
    EXPECT_EQ (actionsOf (posted[3]).size(), 5);
    EXPECT_EQ (received, expected);
}

TEST_F (CollectorTest, RefusalsBackOffAndKeepTheBatchUntilASuccess)
{
    collector.setReply ("POST", "/batch",
                        "{\"status\": 500}, {\"status\": 503}, {\"status\": 429}, {\"status\": 204}");
    auto destination = makeDestination (50);
    destination->logEvent (makeEvent ("first"));

    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return destination->getBatchPeriod() == 400; }))
        << "three refusals: 100, 200, 400 ms";
    destination->logEvent (makeEvent ("second"));

    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return destination->getBatchPeriod() == 50; }))
        << "a success returns to the first period";
    ASSERT_TRUE (test_support::pumpMessagesUntil (
        [&] { return batches().size() > 0 && actionsOf (batches().getLast()).contains ("second"); }));

    const auto posted = batches();
    ASSERT_GE (posted.size(), 4);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (actionsOf (posted[i]), juce::StringArray ("first")) << "a refused batch is sent again";

    EXPECT_EQ (actionsOf (posted[3])[0], "first") << "and topped up with newer events";
}

TEST_F (CollectorTest, StopSendsWhatIsQueuedAndNothingAfterwards)
{
    auto destination = makeDestination (60000);

    // The thread's first round, at its start, takes what is queued by then; the next is a minute
    // away. However the two events fall, both are sent on the way out, not a minute later.
    destination->logEvent (makeEvent ("first", 1));
    destination->logEvent (makeEvent ("stop", 1));
    destination.reset();

    juce::StringArray sent;

    for (const auto& batch : batches())
        sent.addArray (actionsOf (batch));

    EXPECT_EQ (sent, juce::StringArray ("first", "stop"));
    const auto sentBeforeStop = batches().size();

    GoogleAnalyticsDestination stopped (collector.getBaseUrl(), "UA-1-2", 60000);
    stopped.stopLoggingEvents();
    EXPECT_FALSE (stopped.logBatchedEvents ({makeEvent ("late")}));
    test_support::pumpMessagesFor (200);
    EXPECT_EQ (batches().size(), sentBeforeStop) << "nothing is posted after stop";
}

TEST_F (CollectorTest, AnEventLoggedWhileABatchIsUnderWayIsSentOnTheWayOut)
{
    // The first batch's reply comes after the stop began: that short batch says nothing about what was
    // queued behind it. The collector holds the reply until the stop has begun, whenever that is.
    const auto release = test_support::getTemporaryHome().getNonexistentChildFile ("release", {});
    collector.setRoutes ("[{\"method\": \"POST\", \"path\": \"/batch\", \"replies\": [{\"status\": 200, "
                         "\"hold_until\": " +
                         juce::JSON::toString (release.getFullPathName()) + "}, {\"status\": 200}]}]");
    auto destination = makeDestination (1000);
    destination->logEvent (makeEvent ("first", 1));
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return batches().size() == 1; }));

    destination->logEvent (makeEvent ("stop", 1));
    std::thread stopper ([&] { destination->sendQueuedEventsAndStop(); });
    const auto stopping = test_support::waitUntil ([&] { return destination->isStopping(); });
    // Joined before any check can end the test: a thread left joinable would end the whole process.
    const auto released = release.create();
    stopper.join();
    ASSERT_TRUE (released);
    ASSERT_TRUE (stopping);
    destination.reset();

    ASSERT_EQ (batches().size(), 2);
    EXPECT_EQ (actionsOf (batches()[1]), juce::StringArray ("stop"));
}

// The framework's thread takes a batch from its queue, then hands it over. A short batch taken before the
// stop began but handed over after it says nothing of what was queued meanwhile: that is sent too. Here the
// late batch is handed over by the test, while the framework's thread still has the last event queued.
TEST_F (CollectorTest, AShortBatchHandedOverAfterTheStopBeganLosesNothingQueuedBehindIt)
{
    // The collector holds its answer to the thread's first batch until the test lets it go, so the order
    // of what follows is the test's, whenever the thread wakes.
    const auto release = test_support::getTemporaryHome().getNonexistentChildFile ("release", {});
    collector.setRoutes ("[{\"method\": \"POST\", \"path\": \"/batch\", \"replies\": [{\"status\": 200, "
                         "\"hold_until\": " +
                         juce::JSON::toString (release.getFullPathName()) + "}, {\"status\": 200}]}]");

    auto destination = makeDestination (5000);
    destination->logEvent (makeEvent ("start", 1));
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return batches().size() == 1; }));

    // Queued while the thread's batch is under way; then the stop begins, and a batch taken before it
    // is handed over before any batch has ended since.
    destination->logEvent (makeEvent ("stop", 1));
    std::thread stopper ([&] { destination->sendQueuedEventsAndStop(); });
    const auto stopping = test_support::waitUntil ([&] { return destination->isStopping(); });
    destination->logBatchedEvents ({makeEvent ("taken before the stop", 1)});

    const auto released = release.create();
    stopper.join();
    ASSERT_TRUE (released);
    ASSERT_TRUE (stopping);

    juce::StringArray sent;

    for (const auto& batch : batches())
        sent.addArray (actionsOf (batch));

    EXPECT_TRUE (sent.contains ("stop")) << sent.joinIntoString (" ");
}

TEST_F (CollectorTest, StopReturnsWhenTheCollectorIsSilent)
{
    collector.setReply ("POST", "/batch", "{\"status\": 200, \"delay_ms\": 30000}");
    auto destination = makeDestination (100);
    destination->logEvent (makeEvent ("start", 1));
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return batches().size() == 1; }));

    destination->logEvent (makeEvent ("stop", 1));
    destination.reset(); // the request under way is abandoned rather than waited for

    test_support::pumpMessagesFor (300);
    EXPECT_EQ (batches().size(), 1);
}

TEST (GoogleAnalyticsStop, EndsItsThreadWhileTheCollectorsNameServerDoesNotAnswer)
{
    // The framework ends a thread that outlives its stop by force, which can leave locks held.
    struct Log : juce::Logger
    {
        void logMessage (const juce::String& message) override { messages.add (message); }
        juce::StringArray messages;
    } log;

    juce::Logger::setCurrentLogger (&log);
    test_support::HeldNameLookup lookup;

    auto destination =
        std::make_unique<GoogleAnalyticsDestination> ("https://" + juce::String (lookup.host), "UA-1-2", 100);
    destination->logEvent (makeEvent ("start", 1));
    ASSERT_TRUE (lookup.waitUntilHeld());

    destination.reset();
    juce::Logger::setCurrentLogger (nullptr);
    EXPECT_TRUE (lookup.isHolding()) << "the stop waited for the name server";
    EXPECT_FALSE (log.messages.joinIntoString ("\n").contains ("killing thread"))
        << log.messages.joinIntoString ("\n");
}

} // namespace
