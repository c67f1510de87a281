#include "ui/FormatParameterViewMP3.h"

namespace UI
{

FormatParameterViewMP3::FormatParameterViewMP3 (double rate)
    : FormatParameterViewRateAndBitrate (
          rate,
          // Used only for its option lists; it never encodes.
          std::make_unique<juce::LAMEEncoderAudioFormat> (juce::File()), commonSampleRates,
          {{"128 Kb/s CBR", "192 Kb/s CBR", "256 Kb/s CBR", "320 Kb/s CBR"},
           "320 Kb/s CBR",
           [] (const juce::String& entry) { return juce::translate (entry.replace ("Kb/s", "kbps")); }},
          130.0f)
{
}

} // namespace UI
