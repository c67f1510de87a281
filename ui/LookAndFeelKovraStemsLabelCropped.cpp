/*
 * Shortens a label's text to its width and hands the result to the base class for drawing. The
 * cutting works through a measuring function, so it does not depend on a label or a font.
 */
#include "ui/LookAndFeelKovraStemsLabelCropped.h"

#include <cmath>

namespace UI
{

void LookAndFeelKovraStemsLabelCropped::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (label.isBeingEdited())
    {
        LookAndFeelKovraStems::drawLabel (g, label);
        return;
    }

    drawLabelShowing (g, label, cropText (label.getText(), label.getWidth(), measureIn (label.getFont())));
}

LookAndFeelKovraStemsLabelCropped::TextMeasure
LookAndFeelKovraStemsLabelCropped::measureIn (const juce::Font& font)
{
    // The font is captured by value, so the measure may outlive the reference passed in.
    return [font] (const juce::String& text) { return (int)std::ceil (font.getStringWidthFloat (text)); };
}

juce::String LookAndFeelKovraStemsLabelCropped::cropText (const juce::String& text, int availableWidth,
                                                          const TextMeasure& measure)
{
    static const juce::String ellipsis ("...");

    auto shown = text;
    const auto length = shown.length();
    const auto spaceWidth = measure (" ");
    auto removed = 0;

    // A font without a space width gives no estimate; the exact trimming below still holds.
    if (spaceWidth > 0)
    {
        // With 20 characters, 60 pixels and a space of 4, 15 characters are taken to fit and 5 are
        // cut at once.
        const auto estimate = (int)std::floor ((double)length - (double)availableWidth / (double)spaceWidth);

        if (estimate > 0)
        {
            shown = shown.substring (0, juce::jmax (length - estimate, 0));
            removed = estimate;
        }
    }

    while (shown.isNotEmpty() && measure (shown) > availableWidth)
    {
        shown = shown.dropLastCharacters (1);
        ++removed;
    }

    // The dots take the place of the last three characters kept; with three or fewer left, the
    // dots stand alone.
    if (removed > 0)
        shown = shown.substring (0, juce::jmax (shown.length() - 3, 0)) + ellipsis;

    return shown;
}

} // namespace UI
