/*
 * Keeps messages as templates with their values and turns them into text only when asked, line by
 * line.
 */
#include "foundation/text/MessageText.h"

namespace text
{

MessageText::MessageText (const char* text, juce::StringArray values)
{
    lines.push_back ({juce::String::fromUTF8 (text), std::move (values)});
}

MessageText MessageText::withLine (const MessageText& line) const
{
    auto joined = *this;
    joined.lines.insert (joined.lines.end(), line.lines.begin(), line.lines.end());
    return joined;
}

juce::String MessageText::inEnglish() const
{
    juce::StringArray shown;

    for (const auto& line : lines)
        shown.add (fill (line.text, line.values));

    return shown.joinIntoString ("\n");
}

juce::String MessageText::translated() const
{
    juce::StringArray shown;

    // The template is translated before it is filled, since a filled text would no longer match
    // its translation key.
    for (const auto& line : lines)
        shown.add (fill (juce::translate (line.text), line.values));

    return shown.joinIntoString ("\n");
}

juce::String MessageText::fill (const juce::String& text, const juce::StringArray& values)
{
    juce::String filled;

    for (int i = 0; i < text.length(); ++i)
    {
        // At the last character text[i + 1] is the terminator 0, so the place is negative and a
        // closing "%" is kept. "%2" gives place 1; with a single value it is copied unchanged.
        // "%10" is value 1 followed by "0".
        const auto place = text[i + 1] - '1';

        if (text[i] == '%' && place >= 0 && place < 9 && place < values.size())
        {
            filled += values[place];
            ++i;
            continue;
        }

        filled += juce::String::charToString (text[i]);
    }

    return filled;
}

} // namespace text
