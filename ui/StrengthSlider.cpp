#include "ui/StrengthSlider.h"

namespace UI
{

StrengthSlider::StrengthSlider()
{
    setDoubleClickReturnValue (true, 1.0, juce::ModifierKeys::ctrlModifier);
}

void StrengthSlider::enablementChanged()
{
    repaint();
}

void StrengthSlider::paint (juce::Graphics& g)
{
    isPainting = true;

    const auto* parent = getParentComponent();
    const auto enabled = isEnabled() && (parent == nullptr || parent->isEnabled());

    if (enabled)
    {
        setColour (trackColourId, trackColour);
        setColour (thumbColourId, thumbColour);
    }
    else
    {
        const auto background = findColour (backgroundColourId);
        setColour (trackColourId, background);
        setColour (thumbColourId, background);
    }

    juce::Slider::paint (g);

    // Put the owner's colours back, so that a colour the owner sets while disabled is
    // recorded next to the owner's other colour, not next to the background painted in its place.
    setColour (trackColourId, trackColour);
    setColour (thumbColourId, thumbColour);
    isPainting = false;
}

void StrengthSlider::colourChanged()
{
    if (isPainting)
        return;

    trackColour = findColour (trackColourId);
    thumbColour = findColour (thumbColourId);
}

} // namespace UI
