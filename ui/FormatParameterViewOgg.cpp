/*
 * Configures the shared rate-and-bitrate panel with the Ogg Vorbis format, acceptedSampleRates and
 * four bitrate entries.
 */
#include "ui/FormatParameterViewOgg.h"

namespace UI
{

// The entries already read "kbps", so the label function only translates them.
FormatParameterViewOgg::FormatParameterViewOgg (double rate)
    : FormatParameterViewRateAndBitrate (rate, std::make_unique<juce::OggVorbisAudioFormat>(),
                                         acceptedSampleRates,
                                         {{"128 kbps", "192 kbps", "256 kbps", "320 kbps"},
                                          "320 kbps",
                                          [] (const juce::String& entry) { return juce::translate (entry); }},
                                         100.0f)
{
}

} // namespace UI
