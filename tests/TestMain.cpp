#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "support/TestEnvironment.h"

namespace juce
{
// The web view's helper process: the framework starts it as this executable with the argument below.
int juce_gtkWebkitMain (int argc, const char* argv[]);
} // namespace juce

namespace
{
const char* const webViewHelperArgument = "--juce-gtkwebkitfork-child";

/** This process is the web view's helper, not a test run. */
bool isWebViewHelper = false;

/** Never called: it only tells the framework that this process may start itself again as the web
    view's helper, as the application does, instead of forking a copy of the whole test process. */
juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}
} // namespace

/** The leak checker's own switch: the helper runs the desktop toolkit, which keeps what it allocates
    until the end, and the framework kills a helper that takes long to end and then waits for it for
    ever. So the helper ends without the leak check, however it ends. */
extern "C" int __lsan_is_turned_off()
{
    return isWebViewHelper ? 1 : 0;
}

int main (int argc, char** argv)
{
    if (argc >= 2 && std::strcmp (argv[1], webViewHelperArgument) == 0)
    {
        isWebViewHelper = true;
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);
        ::_exit (juce::juce_gtkWebkitMain (argc, const_cast<const char**> (argv)));
    }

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
