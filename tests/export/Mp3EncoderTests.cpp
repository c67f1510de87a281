/*
 * Encodes generated tones to MP3 and judges the files from outside, by probing their streams and
 * packets and by decoding them with ffmpeg. The tests cover the mapping from quality index to bit
 * rate, the length and the last partial frame of the audio, and what is on disk after a failure.
 * Each encode works in a scratch folder, so its listing shows leftover files.
 */
#include <gtest/gtest.h>

#include "export/Mp3Encoder.h"
#include "foundation/exceptions/Exceptions.h"
#include "support/export/ExportTestSupport.h"

#include <algorithm>

using model::Mp3Encoder;

namespace
{
// An MPEG-1 Layer III frame holds 1152 samples per channel; the length limits and the
// partial-frame test are built on it.
constexpr int samplesPerFrame = 1152;

juce::var firstStream (const juce::var& report)
{
    return report["streams"][0];
}

// Gives an empty list when the report has no packet array, which the caller's size check then
// turns into a failure. Sizes are read as text and converted to integers.
std::vector<int> packetSizes (const juce::var& report)
{
    std::vector<int> sizes;

    if (const auto* packets = report["packets"].getArray())
        for (const auto& packet : *packets)
            sizes.push_back (packet["size"].toString().getIntValue());

    return sizes;
}

// Largest absolute sample from index first on; 0 if first lies at or past the end.
float peakFrom (const std::vector<float>& samples, size_t first)
{
    float peak = 0.0f;

    for (auto i = first; i < samples.size(); ++i)
        peak = std::max (peak, std::abs (samples[i]));

    return peak;
}
} // namespace

TEST (Mp3Encoder, QualityIndexesGiveRateOrVbrQuality)
{
    struct Case
    {
        int index;
        const char* text;
        int bitRate;
        int vbrQuality;
    };

    // Indexes 0 to 9 select VBR with that quality, and 10 to 23 a constant rate, marked by a
    // vbrQuality of -1. An index outside the table, such as 24 or -1, has an empty text and falls
    // back to VBR quality 4.
    const Case cases[] = {
        {0, "VBR quality 0 (best)", 320000, 0},
        {2, "VBR quality 2", 320000, 2},
        {9, "VBR quality 9 (smallest)", 320000, 9},
        {10, "32 Kb/s CBR", 32000, -1},
        {18, "128 Kb/s CBR", 128000, -1},
        {23, "320 Kb/s CBR", 320000, -1},
        {24, "", 320000, 4},
        {-1, "", 320000, 4},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        EXPECT_EQ (Mp3Encoder::getQualityOptionText (c.index), c.text);
        const auto settings = Mp3Encoder::getSettings (c.index);
        EXPECT_EQ (settings.bitRate, c.bitRate);
        EXPECT_EQ (settings.vbrQuality, c.vbrQuality);
    }
}

TEST (Mp3Encoder, ConstantRatesKeepFormatAndLength)
{
    struct Case
    {
        int qualityIndex;
        int numChannels;
        double sampleRate;
        int bitRate;
    };

    const Case cases[] = {{18, 2, 44100.0, 128000}, {23, 1, 48000.0, 320000}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bitRate);
        export_test::ScratchFolder scratch;
        const auto file = scratch / "out.mp3";
        const int length = (int)c.sampleRate; // one second

        Mp3Encoder::writeFile (export_test::makeTone (c.numChannels, length, c.sampleRate, 440.0), file,
                               c.sampleRate, c.numChannels, c.qualityIndex);

        const auto stream = firstStream (export_test::probe (file));
        EXPECT_EQ (stream["codec_name"].toString(), "mp3");
        EXPECT_EQ ((int)stream["channels"], c.numChannels);
        EXPECT_EQ (stream["sample_rate"].toString().getIntValue(), (int)c.sampleRate);
        EXPECT_EQ (stream["bit_rate"].toString().getIntValue(), c.bitRate);

        // Raw MP3 carries the encoder's delay and padding, so the decoded length is a little longer.
        const auto decoded = export_test::decodeWithFfmpeg (file, scratch.get());
        // Decoded samples of all channels lie in one vector, so the division gives frames: a
        // stereo second of 44100 frames comes back as at least 88200 values.
        const auto decodedLength = (int)decoded.size() / c.numChannels;
        EXPECT_GE (decodedLength, length);
        // The allowance is 3 * 1152 = 3456 frames, so one second at 48000 Hz may decode to at most
        // 51456.
        EXPECT_LE (decodedLength, length + 3 * samplesPerFrame);

        EXPECT_EQ (scratch.listNames(), juce::StringArray ("out.mp3")) << "no temporary file is left";
    }
}

TEST (Mp3Encoder, VbrOptionMakesAVariableRateFile)
{
    export_test::ScratchFolder scratch;
    const auto file = scratch / "vbr.mp3";
    const double rate = 44100.0;

    // Silence then a bright tone: a variable rate spends very different sizes on the two halves.
    const auto buffer = export_test::makeTone (2, 2 * (int)rate, rate, 5000.0, (int)rate);
    Mp3Encoder::writeFile (buffer, file, rate, 2, 0);

    const auto report = export_test::probe (file, true);
    EXPECT_EQ (firstStream (report)["codec_name"].toString(), "mp3");
    EXPECT_EQ ((int)firstStream (report)["channels"], 2);

    const auto sizes = packetSizes (report);
    // Two seconds are 88200 samples, or about 77 packets of 1152. The assertion also keeps the
    // iterators below from being dereferenced on an empty list.
    ASSERT_GT (sizes.size(), 50u);
    const auto [smallest, largest] = std::minmax_element (sizes.begin(), sizes.end());
    EXPECT_GT (*largest - *smallest, 200) << "a constant-rate file varies by one padding byte only";
}

TEST (Mp3Encoder, EncodesTheLastPartialFrameAndShortBuffers)
{
    const double rate = 44100.0;

    // Only the samples after the last whole frame are loud: losing them leaves a silent file.
    for (const int wholeFrames : {4, 0})
    {
        SCOPED_TRACE (wholeFrames);
        export_test::ScratchFolder scratch;
        const auto file = scratch / "tail.mp3";
        // With 4 whole frames the length is 4 * 1152 + 600 = 5208 samples, of which the first 4608
        // are silent. With 0 the whole input is 600 samples, less than one frame.
        const int length = wholeFrames * samplesPerFrame + 600;

        Mp3Encoder::writeFile (export_test::makeTone (1, length, rate, 1000.0, wholeFrames * samplesPerFrame),
                               file, rate, 1, 18);

        const auto decoded = export_test::decodeWithFfmpeg (file, scratch.get());
        ASSERT_GE ((int)decoded.size(), length);
        // The peak is taken over the whole decoded file because the encoder's delay shifts the
        // tone; the silent lead cannot raise it.
        EXPECT_GT (peakFrom (decoded, 0), 0.25f);
    }
}

TEST (Mp3Encoder, FailuresRaiseCodecErrorsAndLeaveNoFile)
{
    export_test::ScratchFolder scratch;
    const auto tone = export_test::makeTone (2, 4096, 44100.0, 440.0);

    struct Case
    {
        juce::File file;
        double sampleRate;
        juce::String message;
    };

    const auto missingFolderFile = (scratch / "missing").getChildFile ("out.mp3");
    // The first case fails on the output path, the second on the codec: MP3 has no 96000 Hz sample
    // rate. The messages differ, so a failure at the wrong stage is noticed.
    const Case cases[] = {
        {missingFolderFile, 44100.0,
         "MP3 codec context could not open " + missingFolderFile.getFullPathName()},
        {scratch / "rate.mp3", 96000.0, "MP3 codec context could not open codec"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);

        try
        {
            Mp3Encoder::writeFile (tone, c.file, c.sampleRate, 2, 18);
            // Reached only if nothing was thrown. ADD_FAILURE records the failure and carries on,
            // so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        }
        catch (const exception::ExportMP3Codec& e)
        {
            EXPECT_EQ (e.getMessage(), c.message);
        }

        EXPECT_FALSE (c.file.exists());
    }
}

TEST (Mp3Encoder, FullDiskFailsAndKeepsTheFileThatWasThere)
{
    export_test::ScratchFolder scratch;
    const auto file = scratch / "song.mp3";
    ASSERT_TRUE (file.replaceWithText ("the user's earlier export"));

    const auto tenSeconds = export_test::makeTone (2, 441000, 44100.0, 440.0);

    {
        // Ten seconds at 320 kb/s need about 400000 bytes, far above the 65536 allowed, so the
        // write fails midway. The inner block confines the limit to the encode.
        const export_test::ScopedFileSizeLimit limit (64 * 1024);
        EXPECT_THROW (Mp3Encoder::writeFile (tenSeconds, file, 44100.0, 2, 23), exception::ExportMP3Codec);
    }

    EXPECT_EQ (file.loadFileAsString(), "the user's earlier export");
    // The earlier file has to be the sole entry: partial output under another name would show up
    // here.
    EXPECT_EQ (scratch.listNames(), juce::StringArray ("song.mp3"));
}
