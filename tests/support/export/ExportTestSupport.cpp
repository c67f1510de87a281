/*
 * Gives export tests a temporary folder, generated tones and WAV files, and ways to inspect what
 * was exported. Inspection either hands the file to ffprobe or ffmpeg as a child process or walks
 * the MP4 boxes directly. Two classes work by scope: one removes its folder and the other restores
 * the process's file-size limit when destroyed.
 */
#include "support/TestEnvironment.h"
#include "support/export/ExportTestSupport.h"

#include <csignal>
#include <juce_audio_formats/juce_audio_formats.h>
#include <sys/resource.h>

namespace export_test
{

ScratchFolder::ScratchFolder()
    : folder (
          juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("export", ""))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

juce::StringArray ScratchFolder::listNames() const
{
    juce::StringArray names;

    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}

// The phase counts from sample 0, not from startSample, so a late tone may begin in mid-cycle. A
// startSample at or beyond numSamples leaves the whole buffer silent.
juce::AudioBuffer<float> makeTone (int numChannels, int numSamples, double sampleRate, double frequency,
                                   int startSample)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = startSample; i < numSamples; ++i)
            buffer.setSample (
                channel, i,
                0.5f * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

    return buffer;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    jassert (stream->openedOk());
    // The writer takes over the stream only if it is created, so the unique_ptr keeps it until
    // then; releasing it afterwards prevents a double delete.
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), sampleRate, (unsigned int)buffer.getNumChannels(), 16, {}, 0));
    jassert (writer != nullptr);
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

ProcessResult runProcess (const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    ProcessResult result;

    // A program that can't be started is told apart by the default exit code of -1 and empty
    // output.
    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    // Reading comes before waiting: a child that fills the pipe blocks until someone reads it, so
    // waiting first could stall both sides.
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (test_support::waitLimitMs());
    result.exitCode = (int)process.getExitCode();
    return result;
}

juce::var probe (const juce::File& file, bool withPackets)
{
    juce::StringArray arguments{"ffprobe", "-v", "error", "-of", "json", "-show_streams", "-show_format"};

    if (withPackets)
        arguments.add ("-show_packets");

    arguments.add (file.getFullPathName());

    juce::ChildProcess process;

    // Only stdout is captured, so error text can't mix with the JSON. If ffprobe doesn't start,
    // the result is a void var.
    if (! process.start (arguments, juce::ChildProcess::wantStdOut))
        return {};

    return juce::JSON::parse (process.readAllProcessOutput());
}

std::vector<float> decodeWithFfmpeg (const juce::File& file, const juce::File& scratch)
{
    const auto raw = scratch.getChildFile ("decoded.f32");
    runProcess ({"ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(), "-f", "f32le", "-c:a",
                 "pcm_f32le", raw.getFullPathName()});

    juce::MemoryBlock data;
    raw.loadFileAsData (data);
    raw.deleteFile();

    // The division drops an incomplete last sample: 10 bytes give 2 floats. If ffmpeg produced no
    // file, the block is empty and so is the result.
    std::vector<float> samples (data.getSize() / sizeof (float));
    data.copyTo (samples.data(), 0, samples.size() * sizeof (float));
    return samples;
}

namespace
{
juce::uint64 readBigEndian (const juce::uint8* bytes, int count)
{
    juce::uint64 value = 0;

    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];

    return value;
}
} // namespace

// Each path entry narrows the range from begin to end to the payload of the first matching box,
// and the next entry is searched only inside it. A matching box at offset 0 with size 100 and an
// 8-byte header leaves the range 8 to 100. An empty path returns the whole file.
juce::MemoryBlock findMp4Box (const juce::File& file, const juce::StringArray& path)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());

    size_t begin = 0, end = data.getSize();

    for (const auto& wanted : path)
    {
        bool found = false;

        for (auto offset = begin; offset + 8 <= end;)
        {
            auto size = (size_t)readBigEndian (bytes + offset, 4);
            size_t header = 8;

            // In MP4, a size of 1 means that the real size follows the type as 64 bits, making the
            // header 16 bytes; 0 means that the box runs to the end of its enclosing range.
            if (size == 1)
            {
                size = (size_t)readBigEndian (bytes + offset + 8, 8);
                header = 16;
            }
            else if (size == 0)
            {
                size = end - offset;
            }

            // A size below the header length would make the walk step into the middle of the same
            // box, so such a file counts as having no match.
            if (size < header || offset + size > end)
                return {};

            if (juce::String ((const char*)bytes + offset + 4, 4) == wanted)
            {
                begin = offset + header;
                end = offset + size;
                found = true;
                break;
            }

            offset += size;
        }

        if (! found)
            return {};
    }

    return {bytes + begin, end - begin};
}

ScopedFileSizeLimit::ScopedFileSizeLimit (long long bytes)
{
    rlimit limit{};
    getrlimit (RLIMIT_FSIZE, &limit);
    previousSoft = (long long)limit.rlim_cur;
    // Only the soft limit changes; the hard one is written back as read, which lets the destructor
    // raise the soft limit again without privileges. With SIGXFSZ ignored, a write past the limit
    // fails with an error instead of ending the process.
    limit.rlim_cur = (rlim_t)bytes;
    setrlimit (RLIMIT_FSIZE, &limit);
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    rlimit limit{};
    getrlimit (RLIMIT_FSIZE, &limit);
    limit.rlim_cur = (rlim_t)previousSoft;
    setrlimit (RLIMIT_FSIZE, &limit);
    std::signal (SIGXFSZ, previousHandler);
}

} // namespace export_test
