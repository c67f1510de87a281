/*
 * Raises real signals in the test process and checks that the handler passes each on as one
 * callback on the message thread, and that its destruction restores the earlier signal action.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "foundation/platform/QuitSignalHandler.h"
#include "support/TestEnvironment.h"

#include <csignal>

TEST (QuitSignalHandler, InterruptAndTerminateAskToQuitOnTheMessageThread)
{
    for (const auto signalNumber : {SIGINT, SIGTERM})
    {
        auto requests = 0;
        auto onMessageThread = false;

        platform::QuitSignalHandler handler (
            [&]
            {
                ++requests;
                onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            });

        ASSERT_EQ (::raise (signalNumber), 0);
        // raise() returns only after the signal handler has run, so a count of 0 shows the request
        // was deferred to the message loop.
        EXPECT_EQ (requests, 0) << "never called from the signal handler itself";
        ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return requests > 0; }));
        EXPECT_TRUE (onMessageThread);
        // Pumps a little longer so that a duplicate request would be counted.
        test_support::pumpMessagesFor (20);
        EXPECT_EQ (requests, 1);
    }
}

TEST (QuitSignalHandler, PreviousHandlersComeBack)
{
    struct sigaction before
    {
    };
    ::sigaction (SIGTERM, nullptr, &before);

    {
        platform::QuitSignalHandler handler ([] {});
    }

    struct sigaction after
    {
    };
    ::sigaction (SIGTERM, nullptr, &after);
    EXPECT_EQ (after.sa_handler, before.sa_handler);
}
