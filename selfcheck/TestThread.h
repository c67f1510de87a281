#pragma once

#include <juce_core/juce_core.h>

namespace tests
{

/** Runs the registered self-checks of the given categories with the framework's unit-test
    runner, then ends the application with a result code: 1 when a sub-test failed, when no
    test ran at all or when a test ran fewer sub-tests than it has; otherwise the code stays
    as it was. A run that checked nothing is a failure, not a success.

    Nothing in the application makes or starts this thread: the self-check program does.
    The tests run on this thread, not on the message thread.
*/
class TestThread : public juce::Thread
{
public:
    /** "engine", "model" and "audio_source", in the order they run. */
    static juce::StringArray getDefaultCategories();

    explicit TestThread (juce::StringArray categoriesToRun = getDefaultCategories());

    /** Stops the thread, waiting at most 50 ms. */
    ~TestThread() override;

    void run() override;

    /** What the runner did with the categories. */
    struct Outcome
    {
        int numResults = 0; ///< the sub-tests that ran
        int numFailed = 0;  ///< the sub-tests with a failed check, each counted once
        int numMissing = 0; ///< the sub-tests that the tests have but did not run

        bool passed() const noexcept { return numResults > 0 && numFailed == 0 && numMissing == 0; }
    };

    /** Runs the registered tests of each category in turn and counts their results, naming each
        failure in the runner's log. */
    static Outcome runCategories (juce::UnitTestRunner& runner, const juce::StringArray& categories);

private:
    const juce::StringArray categories;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestThread)
};

} // namespace tests
