/*
 * Snaps the slider to its magnet value when a change brings it nearer and within a pixel distance.
 * Each change is compared with the last one away from the magnet, so moving off it is free. A line
 * marks the magnet while the slider is enabled.
 */
#include "ui/MagnetSlider.h"

#include "ui/Palette.h"

#include <cmath>

namespace UI
{

MagnetSlider::MagnetSlider (double threshold) : pixelThreshold (threshold)
{
    setDoubleClickReturnValue (true, magnetValue, juce::ModifierKeys::ctrlModifier);
}

double MagnetSlider::getPixelPosition (double value)
{
    if (isHorizontal() || isVertical())
        return (double)getPositionOfValue (value);

    return 0.0;
}

void MagnetSlider::valueChanged()
{
    currentValue = getValue();

    // A drag that repeats the value it was snapped from has not moved away: keep it held.
    if (currentValue == lastValue)
    {
        setValue (magnetValue, juce::sendNotificationAsync);
        return;
    }

    // Setting the magnet value brings this method in again; returning here ends that and leaves
    // lastValue at the value snapped from.
    if (currentValue == magnetValue)
        return;

    // Negative when the gap shrinks: from 1.3 to 1.1 it is 0.1 - 0.3.
    const auto towardsMagnet =
        std::abs (currentValue - magnetValue) - std::abs (lastValue - magnetValue) < 0.0;
    const auto distance = std::abs (getPixelPosition (currentValue) - getPixelPosition (magnetValue));
    lastValue = currentValue;

    if (distance < pixelThreshold && towardsMagnet)
        setValue (magnetValue, juce::sendNotificationAsync);
}

void MagnetSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);

    const auto* parent = getParentComponent();

    if (! isEnabled() || (parent != nullptr && ! parent->isEnabled()))
        return;

    const auto x = (float)(int)getPixelPosition (magnetValue);
    const auto thumbRadius = (float)getLookAndFeel().getSliderThumbRadius (*this);
    const auto height = (float)getHeight();

    g.setColour (juce::Colour (palette::lightText));
    // The mark is centred and as long as the thumb radius: height 30 and radius 10 give 20 to 10.
    g.drawLine (x, (height + thumbRadius) / 2.0f, x, (height - thumbRadius) / 2.0f, 1.0f);
}

} // namespace UI
