#pragma once

#include "ui/LevelMeter.h"

namespace FFAU
{

/** Draws level meters: a background that turns to the clip colour for a while
    after clipping, and per bar its tick marks, the RMS level filled with a
    gradient from the low to the top colour, the held peak as a line in the
    gradient's colour at its place, and an outline.

    Every colour is a colour id of LevelMeter, set on this look-and-feel; the
    constructor gives each one a default. The gradient is made again only when
    a bar's size or a colour changes, not for every frame.
*/
class LevelMeterLookAndFeel : public juce::LookAndFeel_V4, public LevelMeter::LookAndFeelMethods
{
public:
    LevelMeterLookAndFeel();

    void drawLevelMeter (juce::Graphics&, const LevelMeter&, juce::Rectangle<float> area) override;

    // The framework's own level meter (the audio settings' input meters) stays drawn its way.
    using juce::LookAndFeel_V4::drawLevelMeter;

    /** The levels marked along each bar, in decibels. */
    static constexpr std::array<float, 6> tickDecibels{-48.0f, -36.0f, -24.0f, -12.0f, -6.0f, -3.0f};

    /** Where the gradient passes the middle colour. */
    static constexpr float midColourDecibels = -12.0f;

private:
    void drawBar (juce::Graphics&, const LevelMeter::Bar&, juce::Rectangle<float> bar, bool horizontal);
    const juce::ColourGradient& gradientFor (juce::Rectangle<float> bar, bool horizontal);
    static juce::Rectangle<float> partOf (juce::Rectangle<float> bar, float from, float to, bool horizontal);

    juce::ColourGradient gradient;
    juce::Rectangle<float> gradientBar;
    bool gradientHorizontal = true;
    std::array<juce::Colour, 3> gradientColours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterLookAndFeel)
};

} // namespace FFAU
