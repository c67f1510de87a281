/*
 * Runs text::parseInt over a table of texts: leading blanks are skipped, reading stops at the
 * first non-digit, text without a number gives 0, and values beyond int stick at the nearer end,
 * so 2147483648 gives 2147483647.
 */
#include <gtest/gtest.h>

#include <limits>

#include "foundation/text/ParseInt.h"

TEST (ParseInt, ReadsLikeTheFrameworkAndHoldsOutOfRangeNumbersAtTheEnds)
{
    constexpr auto maxInt = std::numeric_limits<int>::max();
    constexpr auto minInt = std::numeric_limits<int>::min();

    const struct
    {
        const char* text;
        int expected;
    } cases[] = {{"3", 3},
                 {"  \t-12", -12},
                 {"7abc", 7},
                 {"", 0},
                 {"-", 0},
                 {"x5", 0},
                 {"2147483647", maxInt},
                 {"2147483648", maxInt},
                 {"99999999999999999999999", maxInt},
                 {"-2147483648", minInt},
                 {"-99999999999999999999999", minInt}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (text::parseInt (c.text), c.expected);

        // Within the int range the framework's own reading is the reference.
        if (c.expected != maxInt && c.expected != minInt)
        {
            // Rows expecting either limit skip this comparison, even 2147483647, which fits
            // exactly, because the expected value alone cannot tell it from a clamped one.
            EXPECT_EQ (text::parseInt (c.text), juce::String (c.text).getIntValue());
        }
    }
}
