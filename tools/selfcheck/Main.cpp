#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

#include "selfcheck/TestThread.h"

#include <BuildConfig.h>

/** The self-check program: the application's code with its built-in self-checks, which a
    test thread runs before it ends the program with their result as the exit code. The
    arguments, when given, name the categories to run instead of the usual ones. */
class SelfCheckApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "KOVRA ZADER self-check"; }
    const juce::String getApplicationVersion() override { return build_config::version; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        auto categories = getCommandLineParameterArray();

        if (categories.isEmpty())
            categories = tests::TestThread::getDefaultCategories();

        thread = std::make_unique<tests::TestThread> (categories);
        thread->startThread();
    }

    void shutdown() override
    {
        // After the run the thread only tidies up; a quit from elsewhere gives a running test time to end.
        if (thread != nullptr)
            thread->waitForThreadToExit (shutdownWaitMs);

        thread.reset();
    }

    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted (const juce::String&) override {}

private:
    static constexpr int shutdownWaitMs = 30000;

    std::unique_ptr<tests::TestThread> thread;
};

START_JUCE_APPLICATION (SelfCheckApplication)
