#pragma once

#include <functional>
#include <juce_core/juce_core.h>

/** A framework unit test made of named sub-tests, each run between the test's
    own set-up and tear-down.

    Each sub-test is one result of the framework's runner. The test declares
    how many sub-tests a complete run has, so that a runner can tell a run cut
    short from a passing one.
*/
class SubTest : public juce::UnitTest
{
public:
    SubTest (const juce::String& name, const juce::String& category, int numSubTests);
    ~SubTest() override;

    /** Called before every sub-test; does nothing here. */
    virtual void setUp();

    /** Called after every sub-test, also when it left by an exception; does nothing here. */
    virtual void tearDown();

    /** The number of sub-tests a complete run has. */
    int getNumSubTests() const noexcept { return numSubTests; }

protected:
    /** Begins a new result of that name, then runs the set-up, the body and the tear-down. An
        exception from the body or the set-up leaves after the tear-down, to the framework's runner. */
    void runSubTest (const char* name, const std::function<void()>& body);

    /** Records a failed set-up of the whole test as a failed result of its own: the framework's
        runner charges a failure to the running sub-test, and before the first one there is none. */
    void failSetUp (const juce::String& message);

private:
    const int numSubTests;

    JUCE_DECLARE_NON_COPYABLE (SubTest)
};
