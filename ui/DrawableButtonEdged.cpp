/*
 * Places the button's current icon, centred and at a chosen pixel size, and paints only the
 * background itself. resized() asks getIconArea() for the rectangle and fits the icon to it.
 */
#include "ui/DrawableButtonEdged.h"

namespace UI
{

DrawableButtonEdged::DrawableButtonEdged()
    : juce::DrawableButton (juce::String(), juce::DrawableButton::ImageRaw)
{
}

juce::Rectangle<int> DrawableButtonEdged::getIconArea() const
{
    auto w = getWidth();
    auto h = getHeight();

    // The on size is considered only when a normal size is set too. A 16 x 16 icon in a 40 x 30
    // button lands at (12, 7).
    if (normalImageWidth != 0 && normalImageHeight != 0)
    {
        w = normalImageWidth;
        h = normalImageHeight;

        if (getToggleState() && onImageWidth != 0 && onImageHeight != 0)
        {
            w = onImageWidth;
            h = onImageHeight;
        }
    }

    return {(getWidth() - w) / 2, (getHeight() - h) / 2, w, h};
}

void DrawableButtonEdged::resized()
{
    if (auto* icon = getCurrentImage())
    {
        const auto area = getIconArea();

        // An empty area gives no usable transform, so the icon keeps its last one.
        if (! area.isEmpty())
            icon->setTransformToFit (area.toFloat(), juce::RectanglePlacement::stretchToFit);
    }
}

void DrawableButtonEdged::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                       bool shouldDrawButtonAsDown)
{
    getLookAndFeel().drawButtonBackground (g, *this, findColour (juce::TextButton::buttonColourId),
                                           shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

} // namespace UI
