/*
 * Hands a WAV format and acceptedSampleRates to the shared panel, which does the rest.
 */
#include "ui/FormatParameterViewWav.h"

namespace UI
{

FormatParameterViewWav::FormatParameterViewWav (double rate, int depth)
    : FormatParameterViewRateAndDepth (rate, depth, std::make_unique<juce::WavAudioFormat>(),
                                       acceptedSampleRates)
{
}

} // namespace UI
