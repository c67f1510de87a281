#include "selfcheck/SubTest.h"

namespace
{
const char* const setUpResultName = "Set-up";
}

SubTest::SubTest (const juce::String& name, const juce::String& category, int count)
    : juce::UnitTest (name, category), numSubTests (count)
{
}

SubTest::~SubTest() = default;

void SubTest::setUp() {}

void SubTest::tearDown() {}

void SubTest::runSubTest (const char* name, const std::function<void()>& body)
{
    beginTest (name);

    try
    {
        setUp();
        body();
    }
    catch (...)
    {
        tearDown();
        throw;
    }

    tearDown();
}

void SubTest::failSetUp (const juce::String& message)
{
    beginTest (setUpResultName);
    expect (false, message);
}
