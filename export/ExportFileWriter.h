#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

#include "export/ExportResampler.h"

namespace model
{

class Mp3Encoder;

/** One output file of an export, written block by block as the audio is rendered.

    The audio is converted to the file's sample rate on the way and written
    under a hidden temporary name beside the file; commit() moves it into
    place. Until then the file itself is untouched, and a writer destroyed
    without commit() removes what it wrote, so a cancelled or failed export
    leaves neither a truncated file nor a lost earlier one. Every write is
    checked: a full disk or an I/O error is a failure, never a short file.
*/
class ExportFileWriter
{
public:
    /** What the file holds. */
    struct Settings
    {
        int format = 0;              ///< export format index; NI Stem parts are written as WAV
        double sourceRate = 0.0;     ///< rate of the rendered audio
        juce::int64 inputLength = 0; ///< rendered frames that will arrive, in all
        double sampleRate = 0.0;     ///< rate of the file
        int numChannels = 0;
        int bitDepth = 0;
        juce::StringPairArray metadata;
        int qualityIndex = 0;
    };

    /** Opens the file for writing.
        Raises exception::FileSystem (code 0) when its folder is missing,
        exception::ExportWriterCreation when no writer opens for these settings
        and exception::ExportMP3Codec for the MP3 encoder's failures. */
    ExportFileWriter (const juce::File& file, const Settings& settings);
    ~ExportFileWriter();

    /** Writes the next rendered frames (the first numChannels channels of the block).
        Raises exception::FileSystem (code 3) when the data cannot be written. */
    void write (const juce::AudioBuffer<float>& block, int numSamples);

    /** Writes what is left and closes the temporary file on disk; raises like write(). */
    void finish();

    /** Moves the finished file into place, replacing an earlier one; raises exception::FileSystem (code 3).
     */
    void commit();

    const juce::File& getFile() const noexcept { return file; }

    /** The framework writer of a format index (WAV for NI Stem parts); none for MP3 or an unknown index.
        The writer takes the stream only when it is made. */
    static std::unique_ptr<juce::AudioFormatWriter>
    createWriter (int format, juce::OutputStream* stream, double sampleRate, int numChannels, int bitDepth,
                  const juce::StringPairArray& metadata, int qualityIndex);

private:
    class CheckedStream;
    class WriteBack;

    /** Writes the first numSamples frames of the first numChannels channels of frames. */
    void writeFrames (const juce::AudioBuffer<float>& frames, int numSamples);
    void startWriteBack();
    [[noreturn]] void failToWrite() const;

    juce::File file;
    Settings settings;
    juce::TemporaryFile temporary;
    ExportResampler resampler;
    juce::AudioBuffer<float> converted;
    std::unique_ptr<juce::FileOutputStream> fileStream;
    std::unique_ptr<WriteBack> writeBack;
    juce::int64 writeBackFrom = 0;
    bool streamFailed = false;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::unique_ptr<Mp3Encoder> mp3;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportFileWriter)
};

} // namespace model
