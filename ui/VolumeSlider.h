#pragma once

#include "ui/MagnetSlider.h"

namespace UI
{

/** A magnet slider over a linear gain from 0 to 2 that reads and writes its value as decibels.
    It has no text box and wears the volume's colours; where it sits and what it writes is its
    owner's business. */
class VolumeSlider : public MagnetSlider
{
public:
    explicit VolumeSlider (double magnetPixels);

    static constexpr double maximumGain = 2.0;

    /** Gives the lower half of the slider's travel to the quieter gains. */
    static constexpr double skew = 0.3;

    /** "-6.0 dB", or "-Inf" for a level of -99 dB or less. */
    static juce::String gainToText (double gain);

    /** The gain of a text as gainToText writes it; "-Inf" and -100 dB or less give 0. */
    static double textToGain (const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeSlider)
};

} // namespace UI
