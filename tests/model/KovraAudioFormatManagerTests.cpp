/*
 * Checks which audio files the shared format manager offers and which it can really open. Fixtures
 * are written into a temporary folder, by the framework's own writers or by ffmpeg for MP3, and
 * are then opened through the manager. The set of offered patterns is wider than the set of
 * readable formats, and the tests pin down both sides of that difference.
 */
#include <gtest/gtest.h>

#include "model/KovraAudioFormatManager.h"
#include "support/TestEnvironment.h"

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int numSamples = 22050;

/** Half a second of a stereo sine, written with the framework's writer of the format. */
bool writeWithFramework (juce::AudioFormat& format, const juce::File& file, int bitsPerSample,
                         int quality = 0)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.5f * std::sin ((float)i * 0.06f));

    // Null when the file cannot be opened for writing. The caller's folder must therefore exist
    // already.
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
    if (out == nullptr)
        return false;

    // The writer takes a raw stream pointer but owns it only when creation succeeds. After a
    // failure the stream still belongs to the unique pointer, which is why it is released only
    // after the null check; releasing earlier would leak it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (out.get(), sampleRate, 2, bitsPerSample, {}, quality));
    if (writer == nullptr)
        return false;

    out.release(); // the writer owns the stream now
    // The writer is destroyed as the function returns, which finishes and closes the file before
    // the caller opens it for reading.
    return writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
}

/** The framework writes no MP3: the system's encoder makes that fixture. */
bool writeMp3WithFfmpeg (const juce::File& file)
{
    juce::ChildProcess ffmpeg;
    const juce::StringArray args{"ffmpeg",
                                 "-hide_banner",
                                 "-loglevel",
                                 "error",
                                 "-y",
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 "sine=frequency=440:duration=0.5:sample_rate=44100",
                                 "-ac",
                                 "2",
                                 "-codec:a",
                                 "libmp3lame",
                                 file.getFullPathName()};
    // The order matters: the exit code means something only once the process has ended within the
    // limit. The size check also catches a run that reports success but leaves an empty file. A
    // machine without ffmpeg or its MP3 encoder gives false, and the test stops there.
    return ffmpeg.start (args) && ffmpeg.waitForProcessToFinish (test_support::waitLimitMs()) &&
           ffmpeg.getExitCode() == 0 && file.getSize() > 0;
}

struct FixtureFolder
{
    FixtureFolder() { folder.createDirectory(); }
    ~FixtureFolder() { folder.deleteRecursively(); }
    // createTempFile only picks an unused name; the constructor body makes the folder. The member
    // is initialised before that body runs.
    juce::File folder = juce::File::createTempFile ("formats");
};
} // namespace

TEST (KovraAudioFormatManager, FilterTextIsTheEightPatternsInOrder)
{
    const juce::SharedResourcePointer<model::KovraAudioFormatManager> formats;
    EXPECT_EQ (formats->getFilterString(), "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.caf;*.ogg;*.au");
    EXPECT_EQ (formats->getWildcards().size(), 8);
}

TEST (KovraAudioFormatManager, OpensEveryReadableFormat)
{
    const FixtureFolder fixtures;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> write;
        const char* formatName;
    };

    // The three fields are the file name, how to write it and the format name expected from the
    // reader. Both AIFF endings are covered, since the ending takes part in choosing the format.
    // Only Ogg passes a quality index.
    const Case cases[] = {
        {"tone.wav", [&] (const juce::File& f) { return writeWithFramework (wav, f, 24); }, "WAV file"},
        {"tone.aiff", [&] (const juce::File& f) { return writeWithFramework (aiff, f, 16); }, "AIFF file"},
        {"tone.aif", [&] (const juce::File& f) { return writeWithFramework (aiff, f, 16); }, "AIFF file"},
        {"tone.flac", [&] (const juce::File& f) { return writeWithFramework (flac, f, 16); }, "FLAC file"},
        {"tone.ogg", [&] (const juce::File& f) { return writeWithFramework (ogg, f, 16, 4); },
         "Ogg-Vorbis file"},
        {"tone.mp3", writeMp3WithFfmpeg, "MP3 file"},
    };

    juce::SharedResourcePointer<model::KovraAudioFormatManager> formats;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = fixtures.folder.getChildFile (c.name);
        ASSERT_TRUE (c.write (file));

        const auto reader = formats->createReaderFor (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), c.formatName);
        EXPECT_EQ (reader->sampleRate, sampleRate);
        EXPECT_EQ (reader->numChannels, 2u);
        // Lossy codecs may pad or trim, so the exact 22050 samples are not demanded. More than
        // 11025 is enough to show that real audio was found.
        EXPECT_GT (reader->lengthInSamples, numSamples / 2);
    }
}

TEST (KovraAudioFormatManager, FilesNoFormatReadsGiveNoReader)
{
    const FixtureFolder fixtures;
    juce::WavAudioFormat wav;
    juce::SharedResourcePointer<model::KovraAudioFormatManager> formats;

    // Offered by the patterns, but no registered format claims these names.
    for (const auto* name : {"x.au", "x.caf"})
    {
        const auto file = fixtures.folder.getChildFile (name);
        // The content is a valid WAV file, so the refusal can only come from the file's ending.
        ASSERT_TRUE (writeWithFramework (wav, file, 16));
        EXPECT_EQ (formats->createReaderFor (file), nullptr) << name;
    }

    const auto broken = fixtures.folder.getChildFile ("broken.wav");
    // The opposite case: the ending is claimed by a format, but the content has no header it can
    // read.
    broken.replaceWithText ("not audio at all");
    EXPECT_EQ (formats->createReaderFor (broken), nullptr);
    EXPECT_EQ (formats->createReaderFor (fixtures.folder.getChildFile ("missing.flac")), nullptr);
}

TEST (KovraAudioFormatManager, HoldersShareOneInstance)
{
    // The pointers count their holders: 1 here, 2 while the inner one lives, then 1 again. The
    // manager is destroyed with its last holder.
    juce::SharedResourcePointer<model::KovraAudioFormatManager> controller;
    {
        const juce::SharedResourcePointer<model::KovraAudioFormatManager> view;
        EXPECT_EQ (&view.getObject(), &controller.getObject());
        EXPECT_EQ (controller.getReferenceCount(), 2);
    }
    EXPECT_EQ (controller.getReferenceCount(), 1);
}
