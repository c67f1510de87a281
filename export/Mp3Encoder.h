#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <memory>

namespace model
{

class EncoderRun;

/** Encodes one rendered buffer into an MP3 file through FFmpeg's MP3 encoder.

    The quality index is an index into the quality options of the framework's
    LAME format: the VBR qualities 0 to 9 first, then the constant bit rates.
    The file is written beside its target under a temporary name and moved into
    place only when every byte was written, so a failed export never leaves a
    truncated file nor destroys the one that was there. Every failure raises
    exception::ExportMP3Codec.
*/
class Mp3Encoder
{
public:
    /** What a quality option asks of the encoder. */
    struct Settings
    {
        int bitRate = 0;     ///< bits per second; the ceiling when the rate is variable
        int vbrQuality = -1; ///< 0 (best) to 9 (smallest), or -1 for a constant rate

        bool isVariableRate() const noexcept { return vbrQuality >= 0; }
    };

    /** The option text of a quality index; empty outside the list. */
    static juce::String getQualityOptionText (int qualityIndex);

    /** The encoder settings for a quality index; an unknown index gives VBR quality 4. */
    static Settings getSettings (int qualityIndex);

    /** Encodes numChannels channels of the whole buffer, already at sampleRate, into file. */
    static void writeFile (const juce::AudioBuffer<float>& buffer, const juce::File& file, double sampleRate,
                           int numChannels, int qualityIndex);

    /** Opens the encoder and a new output file, for audio that arrives block by block.
        The output must not exist yet; messages name the file given for them. */
    Mp3Encoder (const juce::File& output, const juce::File& nameForMessages, double sampleRate,
                int numChannels, int qualityIndex);
    ~Mp3Encoder();

    /** Encodes the next samples of the buffer's channels; full frames go out at once. */
    void write (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Encodes what is left, the last partial frame included, and closes the file on disk. */
    void finish();

private:
    std::unique_ptr<EncoderRun> run;
    int numChannels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mp3Encoder)
};

} // namespace model
