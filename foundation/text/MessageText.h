#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace text
{

/** A message of the program's own, meant for the user: the text in English with numbered places for
    what varies ("%1", "%2"), and the values that fill them (a path, a name, a number, a code).

    The error log takes the English; a box takes the text in the user's language, translated once where
    it is shown, so a language chosen in between counts. Only the values stay as they are. A message may
    have several lines, each a text of its own. Every text given here is in both translation files.
*/
class MessageText
{
public:
    MessageText() = default;

    /** The text must be a literal: the check of the translation files finds it in the code. */
    explicit MessageText (const char* text, juce::StringArray values = {});

    /** This message with another line below it. */
    MessageText withLine (const MessageText& line) const;

    bool isEmpty() const noexcept { return lines.empty(); }

    /** The message with its values, in English. */
    juce::String inEnglish() const;

    /** The message with its values, in the current language. */
    juce::String translated() const;

    /** Fills the places "%1" to "%9" of the text with the values, in one pass: a value is never read
        as a place itself. */
    static juce::String fill (const juce::String& text, const juce::StringArray& values);

private:
    struct Line
    {
        juce::String text;
        juce::StringArray values;
    };

    std::vector<Line> lines;
};

} // namespace text
