#pragma once

#include <juce_core/juce_core.h>

namespace test_support
{

/** Fails the running test for each framework assertion that a program's output reports ("JUCE Assertion
    failure in <file>:<line>"), unless its place is among the expected ones ("juce_String.cpp:315"). The
    program keeps its own rules; a test that provokes an assertion on purpose names it. */
void expectNoAssertionFailures (const juce::File& output, const juce::StringArray& expected = {});

} // namespace test_support
