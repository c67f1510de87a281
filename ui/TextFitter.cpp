#include "ui/TextFitter.h"

namespace UI
{

namespace
{
constexpr float minimumScale = 0.5f;
constexpr float scaleStep = 0.05f;

/** A label of this many words or fewer reads best on one line, a little smaller where need be; much
    smaller, it reads worse than on two lines. No text of the program's layouts is drawn smaller than
    this share of its size where its box has room for the lines it needs. */
constexpr int maxWordsOfAShortLabel = 3;
constexpr float minimumOneLineScale = 0.85f;

// A line may not begin with these (closing marks, small kana, the prolonged sound mark) nor end with
// the opening ones.
const juce::String noLineStart (juce::CharPointer_UTF8 (
    "\xe3\x80\x81\xe3\x80\x82\xef\xbc\x8c\xef\xbc\x8e\xef\xbc\x89\xe3\x80\x8d\xe3\x80\x8f\xe3\x80\x91\xef\xbc"
    "\x81\xef\xbc\x9f\xe3\x83\xbc\xe3\x81\x81\xe3\x81\x83\xe3\x81\x85\xe3\x81\x87\xe3\x81\x89\xe3\x81\xa3\xe3"
    "\x82\x83\xe3\x82\x85\xe3\x82\x87\xe3\x82\xa1\xe3\x82\xa3\xe3\x82\xa5\xe3\x82\xa7\xe3\x82\xa9\xe3\x83\x83"
    "\xe3\x83\xa3\xe3\x83\xa5\xe3\x83\xa7\xe3\x83\xbb\xef\xbc\x9a\xef\xbc\x9b),.!?:;"));
const juce::String noLineEnd (juce::CharPointer_UTF8 ("\xef\xbc\x88\xe3\x80\x8c\xe3\x80\x8e\xe3\x80\x90(["));

/** Scripts written without spaces between words: kana, CJK ideographs and the full-width forms. */
bool isWrittenWithoutSpaces (juce::juce_wchar c)
{
    return (c >= 0x3000 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || (c >= 0xff00 && c <= 0xffef);
}

enum class Script
{
    other,
    hiragana,
    katakana,
    ideographs,
    japanesePunctuation
};

Script scriptOf (juce::juce_wchar c)
{
    if (c >= 0x3040 && c <= 0x309f)
        return Script::hiragana;

    if ((c >= 0x30a0 && c <= 0x30ff) || (c >= 0x31f0 && c <= 0x31ff) || (c >= 0xff66 && c <= 0xff9f))
        return Script::katakana;

    if ((c >= 0x3400 && c <= 0x4dbf) || (c >= 0x4e00 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff))
        return Script::ideographs;

    return isWrittenWithoutSpaces (c) ? Script::japanesePunctuation : Script::other;
}

/** Where one word ends and the next begins: at a space, and in Japanese where the script changes (a
    word in katakana, one in ideographs), the hiragana that follow a word (its endings and particles)
    belonging to it. */
bool isBetweenWords (juce::juce_wchar before, juce::juce_wchar after)
{
    if (before == ' ')
        return true;

    if (! isWrittenWithoutSpaces (before) && ! isWrittenWithoutSpaces (after))
        return false;

    return scriptOf (before) != scriptOf (after) && scriptOf (after) != Script::hiragana;
}

bool mayBreak (juce::juce_wchar before, juce::juce_wchar after, TextFitter::Breaks breaks)
{
    return TextFitter::canBreakBetween (before, after) &&
           (breaks == TextFitter::Breaks::anywhere || isBetweenWords (before, after));
}

int countWords (const juce::String& text)
{
    auto words = text.isNotEmpty() ? 1 : 0;

    for (int i = 1; i < text.length(); ++i)
        if (mayBreak (text[i - 1], text[i], TextFitter::Breaks::betweenWords))
            ++words;

    return words;
}

float widthOf (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

void wrapParagraph (const juce::String& paragraph, const juce::Font& font, float width,
                    TextFitter::Breaks breaks, juce::StringArray& lines)
{
    juce::String line;
    auto lastBreak = -1; // where the line may break: the length of what stays on it

    for (auto p = paragraph.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (line.isNotEmpty() && mayBreak (line.getLastCharacter(), c, breaks))
            lastBreak = line.length();

        if (line.isEmpty() || widthOf (font, line + juce::String::charToString (c)) <= width)
        {
            line += juce::String::charToString (c);
            continue;
        }

        // A space that does not fit ends the line itself.
        if (c == ' ')
        {
            lines.add (line.trimEnd());
            line.clear();
            lastBreak = -1;
            continue;
        }

        // A word kept whole runs past the width: the text does not fit at this size.
        if (lastBreak <= 0 && breaks == TextFitter::Breaks::betweenWords)
        {
            line += juce::String::charToString (c);
            continue;
        }

        // Too long with this character: the line ends at its last break, or here for a word that has none.
        const auto at = lastBreak > 0 ? lastBreak : line.length();
        lines.add (line.substring (0, at).trimEnd());
        line = line.substring (at).trimStart() + juce::String::charToString (c);
        lastBreak = -1;

        for (int i = 1; i < line.length(); ++i)
            if (mayBreak (line[i - 1], line[i], breaks))
                lastBreak = i;
    }

    lines.add (line.trimEnd());
}

/** The text at the largest scale, down to the smallest given, at which its lines fit the box; false
    (with the smallest) where none does. */
bool fitAtSomeScale (const juce::String& text, const juce::Font& font, juce::Rectangle<float> box,
                     TextFitter::Breaks breaks, float smallestScale, TextFitter::Fitted& fitted)
{
    for (auto scale = 1.0f; scale >= smallestScale - 0.001f; scale -= scaleStep)
    {
        fitted.font = font.withHeight (font.getHeight() * scale);
        const auto lines = TextFitter::wrap (text, fitted.font, box.getWidth(), breaks);
        fitted.text = lines.joinIntoString ("\n");

        auto widest = 0.0f;

        for (const auto& line : lines)
            widest = juce::jmax (widest, widthOf (fitted.font, line));

        const auto fitsHeight =
            lines.size() == 1 || (float)lines.size() * fitted.font.getHeight() <= box.getHeight() + 1.0f;

        if (fitsHeight && widest <= box.getWidth())
            return true;
    }

    return false;
}
} // namespace

bool TextFitter::canBreakBetween (juce::juce_wchar before, juce::juce_wchar after)
{
    if (noLineStart.containsChar (after) || noLineEnd.containsChar (before))
        return false;

    return before == ' ' || isWrittenWithoutSpaces (before) || isWrittenWithoutSpaces (after);
}

juce::StringArray TextFitter::wrap (const juce::String& text, const juce::Font& font, float width,
                                    Breaks breaks)
{
    if (breaks == Breaks::nowhere)
        return juce::StringArray::fromLines (text);

    juce::StringArray lines;

    for (const auto& paragraph : juce::StringArray::fromLines (text))
        wrapParagraph (paragraph, font, width, breaks, lines);

    return lines;
}

TextFitter::Fitted TextFitter::fit (const juce::String& text, const juce::Font& font,
                                    juce::Rectangle<float> box)
{
    // A smaller size that keeps a short label on one line, or every word whole, reads better than a
    // label wrapped for a few pixels or a word broken over two lines.
    Fitted fitted;
    const auto isShortLabel = ! text.containsChar ('\n') && countWords (text) <= maxWordsOfAShortLabel;

    if (isShortLabel && fitAtSomeScale (text, font, box, Breaks::nowhere, minimumOneLineScale, fitted))
        return fitted;

    if (! fitAtSomeScale (text, font, box, Breaks::betweenWords, minimumScale, fitted))
    {
        fitAtSomeScale (text, font, box, Breaks::anywhere, minimumScale, fitted);
        fitted.wordsWhole = false;
    }

    return fitted;
}

} // namespace UI
