/*
 * Collects log messages in place of the current logger, and wraps a function as a JUCE unit test.
 */
#include "support/selfcheck/SelfCheckTestSupport.h"

namespace selfcheck_test
{

CapturedLog::CapturedLog() : previous (juce::Logger::getCurrentLogger())
{
    juce::Logger::setCurrentLogger (this);
}

CapturedLog::~CapturedLog()
{
    // Puts back the logger found at construction, so nested captures must end in reverse order.
    juce::Logger::setCurrentLogger (previous);
}

juce::String CapturedLog::getText() const
{
    return lines.joinIntoString ("\n");
}

void CapturedLog::logMessage (const juce::String& message)
{
    lines.add (message);
}

FunctionTest::FunctionTest (const juce::String& category, std::function<void (FunctionTest&)> testBody)
    : juce::UnitTest ("FunctionTest", category), body (std::move (testBody))
{
}

void FunctionTest::runTest()
{
    body (*this);
}

} // namespace selfcheck_test
