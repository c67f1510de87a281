/*
 * Wraps a test body in set-up and tear-down and reports it to JUCE's unit-test runner under its
 * own name.
 */
#include "selfcheck/SubTest.h"

namespace
{
const char* const setUpResultName = "Set-up";
}

SubTest::SubTest (const juce::String& testName, const juce::String& testCategory, int count)
    : juce::UnitTest (testName, testCategory), numSubTests (count)
{
}

SubTest::~SubTest() = default;

void SubTest::setUp() {}

void SubTest::tearDown() {}

void SubTest::runSubTest (const char* subTestName, const std::function<void()>& body)
{
    beginTest (subTestName);

    try
    {
        // Inside the try, so tearDown() must cope with a set-up that stopped halfway.
        setUp();
        body();
    }
    catch (...)
    {
        tearDown();
        throw;
    }

    // Kept outside the try, so that an exception from the tear-down itself does not make it run
    // twice.
    tearDown();
}

void SubTest::failSetUp (const juce::String& message)
{
    beginTest (setUpResultName);
    expect (false, message);
}
