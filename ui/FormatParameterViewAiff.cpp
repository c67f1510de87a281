/*
 * Sets up the rate-and-depth panel with JUCE's AIFF format and the full accepted rate list.
 */
#include "ui/FormatParameterViewAiff.h"

namespace UI
{

FormatParameterViewAiff::FormatParameterViewAiff (double rate, int depth)
    : FormatParameterViewRateAndDepth (rate, depth, std::make_unique<juce::AiffAudioFormat>(),
                                       acceptedSampleRates)
{
}

} // namespace UI
