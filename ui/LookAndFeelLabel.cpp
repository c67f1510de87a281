/*
 * Draws a label as a filled, outlined rounded box, with its text inside unless it is being edited.
 * The text is dimmed when the label or its direct parent is disabled.
 */
#include "ui/LookAndFeelLabel.h"

namespace UI
{

void LookAndFeelLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto bounds = label.getLocalBounds().toFloat();
    const auto outline = label.findColour (juce::Label::outlineColourId);

    g.setColour (label.findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (outline);
    g.drawRoundedRectangle (bounds, cornerSize, 1.0f);

    if (! label.isBeingEdited())
    {
        const auto* parent = label.getParentComponent();
        const auto disabled = ! label.isEnabled() || (parent != nullptr && ! parent->isEnabled());
        const auto alpha = disabled ? 0.5f : 1.0f;
        const auto font = getLabelFont (label);

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // As many lines are allowed as the font's height fits into the area: 40 pixels with a font
        // 16 high gives 2. The lower limit of 1 keeps a box shorter than its font from asking for
        // no lines.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int)((float)textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (outline.withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (outline);
    }
}

} // namespace UI
