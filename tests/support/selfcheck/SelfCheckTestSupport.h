#pragma once

#include <functional>
#include <juce_core/juce_core.h>

namespace selfcheck_test
{

/** Keeps what the framework's logger is given while it lives. */
class CapturedLog : private juce::Logger
{
public:
    CapturedLog();
    ~CapturedLog() override;

    juce::String getText() const;

private:
    void logMessage (const juce::String& message) override;

    juce::Logger* previous;
    juce::StringArray lines;
};

/** A framework test whose run is a function, for driving the runner and the checks. */
class FunctionTest : public juce::UnitTest
{
public:
    FunctionTest (const juce::String& category, std::function<void (FunctionTest&)> body);

    void runTest() override;

private:
    std::function<void (FunctionTest&)> body;
};

} // namespace selfcheck_test
