/*
 * Checks how a run of self-check categories is counted and logged: results, failed sub-tests and
 * declared sub-tests that did not run. RecordingSubTest takes its body as a function and notes its
 * set-ups and tear-downs, while runQuietly runs categories on the calling thread and returns the
 * outcome. The last test starts a real TestThread instead. The runner finds the test objects
 * because they are alive during the run, so each is built before it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "selfcheck/SubTest.h"
#include "selfcheck/TestThread.h"
#include "support/TestEnvironment.h"
#include "support/selfcheck/SelfCheckTestSupport.h"

using selfcheck_test::CapturedLog;
using selfcheck_test::FunctionTest;
using tests::TestThread;

namespace
{
const juce::String runnerCategory = "selfcheck_runner";
// No test in this file registers under this name, which makes it the category without tests.
const juce::String otherCategory = "selfcheck_runner_other";

/** A sub-test made test whose sub-tests and set-up are functions, recording what ran. */
class RecordingSubTest : public SubTest
{
public:
    // The declared number is independent of what the body runs; the shortfall is what the tests
    // expect as numMissing.
    RecordingSubTest (int declaredSubTests, std::function<void (RecordingSubTest&)> runBody)
        : SubTest ("Recording", runnerCategory, declaredSubTests), body (std::move (runBody))
    {
    }

    // The flag is read during the run, so a test has to set it beforehand.
    void initialise() override
    {
        if (failInitialise)
            failSetUp ("No such file : fixture");
    }

    void runTest() override { body (*this); }
    void setUp() override { events.add ("setUp"); }
    void tearDown() override { events.add ("tearDown"); }

    // Gives the body functions, which stand outside the class, a way to run a sub-test with its
    // set-up and tear-down.
    void subTest (const char* name, const std::function<void()>& subTestBody)
    {
        runSubTest (name, subTestBody);
    }

    bool failInitialise = false;
    juce::StringArray events;

private:
    std::function<void (RecordingSubTest&)> body;
};

// Assertions are turned off because several of these tests fail checks on purpose.
TestThread::Outcome runQuietly (const juce::StringArray& categories)
{
    juce::UnitTestRunner runner;
    runner.setAssertOnFailure (false);
    return TestThread::runCategories (runner, categories);
}
} // namespace

TEST (TestThreadTest, CountsEachFailedSubTestOnceAndNamesIt)
{
    RecordingSubTest test (3,
                           [] (RecordingSubTest& t)
                           {
                               t.subTest ("first",
                                          [&]
                                          {
                                              // Two failed checks in one sub-test must count as
                                              // one failure. Across the body four checks fail, yet
                                              // numFailed is 2, for first and third.
                                              t.expect (false);
                                              t.expect (false);
                                              t.expect (true);
                                          });
                               t.subTest ("second", [&] { t.expect (true); });
                               t.subTest ("third",
                                          [&]
                                          {
                                              t.expect (false);
                                              t.expect (false);
                                          });
                           });
    // Has to exist before the run so that it receives the lines logged during it.
    const CapturedLog log;

    const auto outcome = runQuietly ({runnerCategory});

    EXPECT_EQ (outcome.numResults, 3);
    EXPECT_EQ (outcome.numFailed, 2);
    EXPECT_EQ (outcome.numMissing, 0);
    EXPECT_FALSE (outcome.passed());
    EXPECT_TRUE (log.getText().contains ("Self-check failed: Recording / first"));
    EXPECT_TRUE (log.getText().contains ("Self-check failed: Recording / third"));
    EXPECT_FALSE (log.getText().contains ("Self-check failed: Recording / second"));
}

TEST (TestThreadTest, CategoriesWithoutTestsCountNothing)
{
    RecordingSubTest test (1, [] (RecordingSubTest& t) { t.subTest ("only", [&] { t.expect (true); }); });

    // The empty categories before and after the filled one add no result and do not turn the run
    // into a failure.
    const auto outcome = runQuietly ({otherCategory, runnerCategory, otherCategory});

    EXPECT_EQ (outcome.numResults, 1);
    EXPECT_EQ (outcome.numFailed, 0);
    EXPECT_TRUE (outcome.passed());
}

TEST (TestThreadTest, ARunThatRanNothingFails)
{
    const CapturedLog log;

    const auto outcome = runQuietly ({otherCategory});

    // No failure exists to be counted here, so passed() must also ask whether there was a result
    // at all.
    EXPECT_EQ (outcome.numResults, 0);
    EXPECT_FALSE (outcome.passed());
    EXPECT_TRUE (log.getText().contains ("Self-check ran no test"));
}

TEST (TestThreadTest, ARunCutShortFailsEvenWhenWhatRanPassed)
{
    // A test that stops early with every check passed must not pass for a complete run.
    RecordingSubTest test (4, [] (RecordingSubTest& t) { t.subTest ("first", [&] { t.expect (true); }); });
    const CapturedLog log;

    const auto outcome = runQuietly ({runnerCategory});

    EXPECT_EQ (outcome.numFailed, 0);
    // Four sub-tests declared less one that ran leaves three missing, and that alone makes
    // passed() false.
    EXPECT_EQ (outcome.numMissing, 3);
    EXPECT_FALSE (outcome.passed());
    EXPECT_TRUE (log.getText().contains ("ran 1 of its 4 sub-tests"));
}

TEST (TestThreadTest, AFailedSetUpIsAFailedResultOfItsOwn)
{
    // The framework's runner charges an escaping failure to the running sub-test and has none
    // before the first: the set-up's failure must reach the count without one.
    RecordingSubTest test (2, [] (RecordingSubTest&) {});
    // The body runs no sub-test, so the one result expected below can come only from the failed
    // set-up.
    test.failInitialise = true;
    const CapturedLog log;

    const auto outcome = runQuietly ({runnerCategory});

    EXPECT_EQ (outcome.numResults, 1);
    EXPECT_EQ (outcome.numFailed, 1);
    EXPECT_FALSE (outcome.passed());
    EXPECT_TRUE (log.getText().contains ("Self-check failed: Recording / Set-up"));
    EXPECT_TRUE (log.getText().contains ("No such file : fixture"));
}

TEST (TestThreadTest, AnExceptionLeavingASubTestStillRunsItsTearDown)
{
    // The exception ends the whole body and not just its own sub-test, so the third one does not
    // start.
    RecordingSubTest test (3,
                           [] (RecordingSubTest& t)
                           {
                               t.subTest ("first", [&] { t.expect (true); });
                               t.subTest ("throws", [] { throw std::runtime_error ("unexpected"); });
                               t.subTest ("never", [&] { t.expect (true); });
                           });

    const auto outcome = runQuietly ({runnerCategory});

    // Two pairs for two started sub-tests: the second tearDown is the one that must run despite
    // the exception.
    EXPECT_EQ (test.events, juce::StringArray ({"setUp", "tearDown", "setUp", "tearDown"}));
    // The sub-test that threw is a result and a failed one; 3 declared less 2 started leaves 1
    // missing.
    EXPECT_EQ (outcome.numResults, 2);
    EXPECT_EQ (outcome.numFailed, 1);
    EXPECT_EQ (outcome.numMissing, 1);
}

TEST (TestThreadTest, APlainFrameworkTestCountsAsOneSubTest)
{
    // This test declares no number of sub-tests, so nothing may be reported as missing for it.
    FunctionTest test (runnerCategory,
                       [] (FunctionTest& t)
                       {
                           t.beginTest ("plain");
                           t.expect (true);
                       });

    const auto outcome = runQuietly ({runnerCategory});

    EXPECT_EQ (outcome.numResults, 1);
    EXPECT_TRUE (outcome.passed());
}

TEST (TestThreadTest, WithoutAnApplicationTheThreadRunsAndEnds)
{
    // The check fails on purpose: the thread has to come to its end after a failure too. The test
    // is declared before the thread and so outlives it.
    RecordingSubTest test (1, [] (RecordingSubTest& t) { t.subTest ("only", [&] { t.expect (false); }); });
    TestThread thread{juce::StringArray (runnerCategory)};

    thread.startThread();

    // The thread writes to events, so the list is read only after the wait for its exit.
    EXPECT_TRUE (thread.waitForThreadToExit (test_support::waitLimitMs()));
    EXPECT_EQ (test.events, juce::StringArray ({"setUp", "tearDown"}));
}
