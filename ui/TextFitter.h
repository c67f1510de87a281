#pragma once

#include <juce_graphics/juce_graphics.h>

namespace UI
{

/** Lays text out in a box the way a reader of any of the program's languages expects: lines break
    at spaces, and between characters where the text has no spaces to break at (Japanese writes none),
    never before closing punctuation or a small kana nor after an opening bracket; a word too long for
    a line of its own breaks where it must. Where the lines would not fit the box, the font shrinks
    (to half its size at most) until they do. A word is broken only where no size down to that keeps
    every word whole, and a label of a few words shrinks a little before it wraps. */
class TextFitter
{
public:
    /** Text and font to draw in the box: the lines joined by new lines. */
    struct Fitted
    {
        juce::String text;
        juce::Font font;

        /** False where a word had to be broken over two lines. */
        bool wordsWhole = true;
    };

    /** Where lines may break: nowhere (a line for each paragraph), between words only (at spaces, and
        in Japanese where a word in one script ends and one in another begins), or between characters too. */
    enum class Breaks
    {
        nowhere,
        betweenWords,
        anywhere
    };

    /** The text's lines at that width, each as it will be drawn (without the spaces it broke at). Kept
        to breaks between words, a word longer than the width runs past it on a line of its own. */
    static juce::StringArray wrap (const juce::String& text, const juce::Font& font, float width,
                                   Breaks breaks = Breaks::anywhere);

    /** The largest size of the font at which the text fits the box: on one line at 85% of the
        size or more for a label of up to three words, else wrapped between words at half the size or
        more; where none does, the largest at which it fits wrapped anywhere. A single line never
        shrinks for the box's height alone. */
    static Fitted fit (const juce::String& text, const juce::Font& font, juce::Rectangle<float> box);

    /** Whether a line may break between the two characters. */
    static bool canBreakBetween (juce::juce_wchar before, juce::juce_wchar after);

    TextFitter() = delete;
};

} // namespace UI
