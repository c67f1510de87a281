#pragma once

#include "ui/MagnetSlider.h"

namespace UI
{

/** A magnet slider over a linear gain that reads and writes its value as decibels. */
class VolumeSlider : public MagnetSlider
{
public:
    explicit VolumeSlider (double magnetPixels);

    /** "-6.0 dB", or "-Inf" for a level of -99 dB or less. */
    static juce::String gainToText (double gain);

    /** The gain of a text as gainToText writes it; "-Inf" and -100 dB or less give 0. */
    static double textToGain (const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeSlider)
};

} // namespace UI
