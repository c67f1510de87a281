#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace export_test
{

/** A folder of its own for one test, removed afterwards. */
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }

    /** The names of the folder's entries, hidden ones included, sorted. */
    juce::StringArray listNames() const;

private:
    juce::File folder;
};

/** A buffer of the given length: silence, or a sine at the given frequency from startSample on. */
juce::AudioBuffer<float> makeTone (int numChannels, int numSamples, double sampleRate, double frequency,
                                   int startSample = 0);

/** Writes a 16-bit WAV file. */
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

struct ProcessResult
{
    int exitCode = -1;
    juce::String output;
};

/** Runs a program with an argument vector and waits for it; output is stdout and stderr joined. */
ProcessResult runProcess (const juce::StringArray& arguments);

/** ffprobe's JSON report of the file's streams (and packets when asked). */
juce::var probe (const juce::File& file, bool withPackets = false);

/** Decodes the file's first audio stream to interleaved floats with ffmpeg. */
std::vector<float> decodeWithFfmpeg (const juce::File& file, const juce::File& scratch);

/** The payload of the box at the given path ("moov", "udta", "stem") of an MP4 file; empty when absent. */
juce::MemoryBlock findMp4Box (const juce::File& file, const juce::StringArray& path);

/** Lowers the soft file-size limit of this process for its life, with SIGXFSZ ignored. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (long long bytes);
    ~ScopedFileSizeLimit();

private:
    long long previousSoft = 0;
    void (*previousHandler) (int) = nullptr;
};

} // namespace export_test
