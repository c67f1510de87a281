#include "support/ProgramOutput.h"

#include <gtest/gtest.h>

namespace test_support
{

void expectNoAssertionFailures (const juce::File& output, const juce::StringArray& expected)
{
    static const juce::String marker ("JUCE Assertion failure in ");
    juce::StringArray lines;
    lines.addLines (output.loadFileAsString());

    for (const auto& line : lines)
        if (const auto start = line.indexOf (marker); start >= 0)
            if (const auto place = line.substring (start + marker.length()).trim();
                ! expected.contains (place))
                ADD_FAILURE() << output.getFileName() << ": " << line;
}

} // namespace test_support
