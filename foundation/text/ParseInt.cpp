/*
 * Reads the leading digits into a 64-bit value capped at every step, then narrows it to int.
 */
#include "foundation/text/ParseInt.h"

#include <limits>

namespace text
{

int parseInt (const juce::String& text)
{
    // One above the largest int, so that -2147483648 can still be reached; "99999999999" stops at
    // 2147483648 and returns 2147483647.
    constexpr juce::int64 limit = (juce::int64)std::numeric_limits<int>::max() + 1;
    auto s = text.getCharPointer().findEndOfWhitespace();
    const auto negative = *s == '-';

    if (negative)
        ++s;

    juce::int64 value = 0;

    for (auto c = s.getAndAdvance(); c >= '0' && c <= '9'; c = s.getAndAdvance())
        value = juce::jmin (limit, value * 10 + (c - '0'));

    return (int)juce::jlimit ((juce::int64)std::numeric_limits<int>::min(),
                              (juce::int64)std::numeric_limits<int>::max(), negative ? -value : value);
}

} // namespace text
