#pragma once

#include "ui/LookAndFeelKovraStems.h"

#include <functional>

namespace UI
{

/** Labels whose text is cut and ended with "..." when it is wider than the label. */
class LookAndFeelKovraStemsLabelCropped : public LookAndFeelKovraStems
{
public:
    LookAndFeelKovraStemsLabelCropped() = default;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** Width in whole pixels of a text in some font. */
    using TextMeasure = std::function<int (const juce::String&)>;

    /** The text as shown in a label availableWidth pixels wide.

        A first cut assumes every character is at least as wide as a space, so
        long texts do not need one measurement per character; the rest is
        trimmed one character at a time. */
    static juce::String cropText (const juce::String& text, int availableWidth, const TextMeasure& measure);

    /** The measure of a font: its width of the text, rounded up. */
    static TextMeasure measureIn (const juce::Font& font);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelKovraStemsLabelCropped)
};

} // namespace UI
