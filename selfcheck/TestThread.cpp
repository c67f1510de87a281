/*
 * Runs the registered unit tests of the chosen categories on a background thread and turns their
 * results into the application's return value. The thread waits briefly for a message manager,
 * passes its runner through the categories and acts on the outcome: a failure sets the return
 * value, and the application is told to quit either way. Results are compared with the sub-tests
 * each test declares, so a test that stopped early fails the run too.
 */
#include "selfcheck/TestThread.h"

#include "selfcheck/SubTest.h"
#include "selfcheck/TestCategories.h"

#include <juce_events/juce_events.h>
#include <utility>

namespace tests
{

namespace
{
const char* const runThreadName = "Self-Check Run Thread";
constexpr int stopTimeoutMs = 50;
constexpr int messageManagerWaitMs = 100;
constexpr int messageManagerWaits = 5;

/** The sub-tests a test has: a plain framework test counts as one. */
int countSubTests (juce::UnitTest& test)
{
    const auto* subTest = dynamic_cast<const SubTest*> (&test);
    return subTest != nullptr ? subTest->getNumSubTests() : 1;
}
} // namespace

juce::StringArray TestThread::getDefaultCategories()
{
    return {engineCategory, modelCategory, audioSourceCategory};
}

TestThread::TestThread (juce::StringArray categoriesToRun)
    : juce::Thread (runThreadName), categories (std::move (categoriesToRun))
{
}

TestThread::~TestThread()
{
    stopThread (stopTimeoutMs);
}

void TestThread::run()
{
    // The tests may need the framework's message manager; without it they run all the same.
    for (int i = 0; i < messageManagerWaits; ++i)
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            break;

        // At most 5 waits of 100 ms: the tests start after about half a second even when no
        // message manager appears.
        sleep (messageManagerWaitMs);
    }

    // A failed check is counted and named in the log; the runner's assertion would only add noise.
    juce::UnitTestRunner runner;
    runner.setAssertOnFailure (false);
    const auto outcome = runCategories (runner, categories);

    if (auto* application = juce::JUCEApplicationBase::getInstance())
    {
        // Set before the quit call, so the value is in place when the message loop ends.
        if (! outcome.passed())
            application->setApplicationReturnValue (1);

        juce::JUCEApplicationBase::quit();
    }
}

TestThread::Outcome TestThread::runCategories (juce::UnitTestRunner& runner,
                                               const juce::StringArray& categories)
{
    Outcome outcome;

    for (const auto& category : categories)
    {
        const auto tests = juce::UnitTest::getTestsInCategory (category);
        runner.runTests (tests);

        auto expected = 0;

        for (auto* test : tests)
            expected += countSubTests (*test);

        // The runner clears its results at the start of each runTests call, so these belong to
        // this category alone and must be read before the next one runs.
        const auto numResults = runner.getNumResults();

        for (int i = 0; i < numResults; ++i)
        {
            const auto* result = runner.getResult (i);

            if (result->failures > 0)
            {
                ++outcome.numFailed;
                juce::Logger::writeToLog ("Self-check failed: " + result->unitTestName + " / " +
                                          result->subcategoryName);
            }
        }

        if (numResults < expected)
            juce::Logger::writeToLog ("Self-check category " + category + " ran " +
                                      juce::String (numResults) + " of its " + juce::String (expected) +
                                      " sub-tests");

        outcome.numResults += numResults;
        // Clamped so that a surplus in one category cannot hide a gap in another: 18 results of 20
        // add 2, while 3 results from a plain test counted as one add 0, not -2.
        outcome.numMissing += juce::jmax (0, expected - numResults);
    }

    if (outcome.numResults == 0)
        juce::Logger::writeToLog ("Self-check ran no test");

    return outcome;
}

} // namespace tests
