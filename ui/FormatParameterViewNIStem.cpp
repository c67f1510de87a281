/*
 * Hands a WAV format and commonSampleRates to the shared panel, which does the rest.
 */
#include "ui/FormatParameterViewNIStem.h"

namespace UI
{

FormatParameterViewNIStem::FormatParameterViewNIStem (double rate, int depth)
    : FormatParameterViewRateAndDepth (rate, depth, std::make_unique<juce::WavAudioFormat>(),
                                       commonSampleRates)
{
}

} // namespace UI
