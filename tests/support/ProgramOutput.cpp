#include "support/ProgramOutput.h"

#include <gtest/gtest.h>

namespace test_support
{

void expectNoAssertionFailures (const juce::File& output, const juce::StringArray& expected)
{
    static const juce::String marker ("JUCE Assertion failure in ");
    juce::StringArray lines;
    lines.addLines (output.loadFileAsString());

    for (int i = 0; i < lines.size(); ++i)
        if (const auto start = lines[i].indexOf (marker); start >= 0)
            if (const auto place = lines[i].substring (start + marker.length()).trim();
                ! expected.contains (place))
                // The line before names what went wrong (a leaked class, a failed check).
                ADD_FAILURE() << output.getFileName() << ": " << lines[i - 1] << "\n" << lines[i];
}

} // namespace test_support
