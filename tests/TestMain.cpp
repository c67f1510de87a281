#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <string>
#include <unistd.h>

#include "foundation/platform/WebViewHelper.h"
#include "support/TestEnvironment.h"

namespace
{
/** Never called: it only tells the framework that this process may start itself again as the web
    view's helper, as the application does, instead of forking a copy of the whole test process. */
juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    // A helper that never answers (or, asked for "exit", ends at once without a word), for the tests of
    // a helper's start limit.
    if (const auto* silent = std::getenv ("KZ_TEST_SILENT_HELPER");
        silent != nullptr && platform::WebViewHelper::isHelperStart (argc, argv))
    {
        if (std::string (silent) == "exit")
            ::_exit (0);

        for (;;)
            ::pause();
    }

    if (platform::WebViewHelper::isHelperStart (argc, argv))
        platform::WebViewHelper::run (argc, argv);

    ::testing::InitGoogleTest (&argc, argv);

    // Settings, error logs and keys all follow HOME: give every run its own.
    test_support::useTemporaryHome();
    test_support::installNonFatalXErrorHandler();
    juce::JUCEApplicationBase::createInstance = noApplication;

    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
