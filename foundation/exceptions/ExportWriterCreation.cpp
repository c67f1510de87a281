/*
 * Keeps the writer settings of a failed export and gives them in two forms: a labelled text
 * returned by what(), and a shorter summary.
 */
#include "foundation/exceptions/ExportWriterCreation.h"

namespace exception
{

ExportWriterCreation::ExportWriterCreation (const juce::String& text, const juce::String& formatName,
                                            int rate, int channels, int bits, const juce::String& metadata,
                                            int quality)
    : KovraException (text), format (formatName), sampleRate (rate), numChannels (channels),
      bitsPerSample (bits), metadataValues (metadata), qualityOptionIndex (quality)
{
    // Replaces the message the base constructor stored, so the settings reach the error log
    // through what(). For Wav, 44100, 2 and 24 the text goes on with "export format Wav
    // sample_rate 44100 numChannels 2 bits_per_sample 24".
    message = text + " export format " + format + " sample_rate " + juce::String (sampleRate) +
              " numChannels " + juce::String (numChannels) + " bits_per_sample " +
              juce::String (bitsPerSample) + " metadata_values " + metadataValues + " quality_option_index " +
              juce::String (qualityOptionIndex);
}

juce::String ExportWriterCreation::getParameterSummary() const
{
    return format + " " + juce::String (sampleRate) + " Chan" + juce::String (numChannels) + " bps" +
           juce::String (bitsPerSample) + " meta" + metadataValues + " qual" +
           juce::String (qualityOptionIndex);
}

} // namespace exception
