/*
 * Converts between a linear gain and its decibel text, and gives both conversions to the slider as
 * its text functions, so that gainToText and textToGain must change together.
 */
#include "ui/VolumeSlider.h"

#include "ui/Palette.h"

#include <cmath>

namespace UI
{

namespace
{
const juce::String minusInfinity ("-Inf");
const juce::String decibelUnit (" dB");
constexpr float floorDecibels = -100.0f;
constexpr float lowestShownDecibels = -99.0f;
} // namespace

VolumeSlider::VolumeSlider (double magnetPixels) : MagnetSlider (magnetPixels)
{
    textFromValueFunction = [] (double value) { return gainToText (value); };
    valueFromTextFunction = [] (const juce::String& text) { return textToGain (text); };

    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRange (0.0, maximumGain, 0.0);
    // Halfway along the travel the gain is 2 * 0.5^(1 / 0.3), about 0.2, or roughly -14 dB.
    setSkewFactor (skew, false);
    setColour (juce::Slider::trackColourId, juce::Colour (palette::accentBlue));
    setColour (juce::Slider::thumbColourId, juce::Colour (palette::lightText));
    setColour (juce::Slider::backgroundColourId, juce::Colour (palette::sliderBackground));
}

juce::String VolumeSlider::gainToText (double value)
{
    const auto gain = (float)value;
    const auto decibels = juce::jmax (floorDecibels, gain > 0.0f ? 20.0f * std::log10 (gain) : floorDecibels);

    if (decibels > lowestShownDecibels)
        return juce::String (decibels, 1) + decibelUnit;

    return minusInfinity;
}

double VolumeSlider::textToGain (const juce::String& text)
{
    if (text == minusInfinity)
        return 0.0;

    // Without its three-character unit, "-6.0 dB" reads as -6.0 and gives 10^-0.3, about 0.501. A
    // gain of 0.5 comes back slightly changed, as the text keeps one decimal.
    const auto decibels = text.dropLastCharacters (decibelUnit.length()).getDoubleValue();

    if (decibels > (double)floorDecibels)
        return std::pow (10.0, 0.05 * decibels);

    return 0.0;
}

} // namespace UI
