/*
 * Pushes random-sized blocks for three files through one write queue, then reads the WAV files
 * back and compares each sample. The writers are created first and handed to the queue as raw
 * pointers, so they have to outlive it. The queue is drained and destroyed before the writers are
 * finished and committed, and the files are opened only after that.
 */
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <random>

#include "export/ExportFileWriter.h"
#include "export/ExportFormats.h"
#include "export/ExportWriteQueue.h"
#include "support/export/ExportTestSupport.h"

namespace
{

constexpr int channels = 2;
constexpr int numFiles = 3;
constexpr double rate = 44100.0;

/** What file f holds at frame n of channel c: different for every file, channel and frame. */
float valueAt (int file, int channel, int frame)
{
    // File 2, channel 1, frame 50 gives (5 * 100000 + 50) / 1e6 = 0.50005. A frame number stays
    // below 100000, so no two files or channels share a value, and the results stay below 1.0.
    return static_cast<float> ((file * 2 + channel) * 100000 + frame) / 1.0e6f;
}

} // namespace

TEST (ExportWriteQueue, EveryFileGetsEveryFrameInOrderWhateverTheBlocks)
{
    const export_test::ScratchFolder folder;
    std::mt19937 random (7);
    std::uniform_int_distribution<int> sizes (1, 100);

    // Blocks of every size up to a slot, so that they cross the slots' ends in every way.
    std::vector<int> blocks;
    int total = 0;

    // The last block may overshoot, so total ends between 20000 and 20099; the later checks use
    // total, not 20000.
    while (total < 20000)
    {
        blocks.push_back (sizes (random));
        total += blocks.back();
    }

    model::ExportFileWriter::Settings settings;
    settings.format = model::wavFormat;
    settings.sourceRate = rate;
    settings.sampleRate = rate;
    settings.inputLength = total;
    settings.numChannels = channels;
    // 32 bits and equal rates let the test compare samples for exact equality after the round
    // trip.
    settings.bitDepth = 32;

    std::vector<std::unique_ptr<model::ExportFileWriter>> writers;
    std::vector<model::ExportFileWriter*> queued;

    for (int f = 0; f < numFiles; ++f)
    {
        writers.push_back (std::make_unique<model::ExportFileWriter> (
            folder / ("file" + juce::String (f) + ".wav"), settings));
        queued.push_back (writers.back().get());
    }

    {
        model::ExportWriteQueue queue (queued, channels, 100);
        int written = 0;

        for (const auto size : blocks)
        {
            // The block goes into the returned buffers from space.offset on, one buffer per file,
            // and is filled completely before push hands over the same number of frames.
            const auto space = queue.acquire (size);

            for (int f = 0; f < numFiles; ++f)
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < size; ++i)
                        space.buffers[(size_t)f].setSample (c, space.offset + i, valueAt (f, c, written + i));

            queue.push (size);
            written += size;
        }

        queue.drain();
    }

    juce::WavAudioFormat wav;

    for (int f = 0; f < numFiles; ++f)
    {
        SCOPED_TRACE (f);
        writers[(size_t)f]->finish();
        writers[(size_t)f]->commit();

        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (
            new juce::FileInputStream (folder / ("file" + juce::String (f) + ".wav")), true));
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ (reader->lengthInSamples, total);

        juce::AudioBuffer<float> back (channels, total);
        reader->read (&back, 0, total, 0, true, true);

        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < total; ++n)
                ASSERT_EQ (back.getSample (c, n), valueAt (f, c, n)) << "channel " << c << ", frame " << n;
    }
}
