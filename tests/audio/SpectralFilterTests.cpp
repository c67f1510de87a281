/*
 * Sends seeded noise through a vesp filter and checks that it comes back unchanged but late by the
 * latency the filter reports. setUp initialises a filter and then sets its block size, run streams
 * whole blocks through it while keeping input and output, and delayError compares the two. The
 * same three steps serve the tests that change spectra in the callback, keep a channel unchanged
 * or restart with another block size. The remaining tests look at window creation and at settings
 * and blocks the filter must refuse.
 */
#include <gtest/gtest.h>
#include <random>

#include "audio/vesp/Filter.h"
#include "audio/vesp/Window.h"

namespace
{

/** Streams a signal through a filter block by block and keeps everything it gives back. */
struct FilterRun
{
    std::vector<std::vector<float>> input;
    std::vector<std::vector<float>> output;
    // Turns false as soon as one processBlock call is refused, and stays false.
    bool everyBlockAccepted = true;
};

// Draws the channels one after the other from a single generator, so they differ from each other,
// while the same seed gives the same signal again.
std::vector<std::vector<float>> noise (std::uint8_t channels, std::size_t length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<std::vector<float>> signal (channels, std::vector<float> (length));
    for (auto& channel : signal)
        for (auto& v : channel)
            v = distribution (random);
    return signal;
}

// Starts from whatever state the filter is in and does not reset it, so leftovers of an earlier
// run would appear in the output. The filter must already have a block size and channel count.
FilterRun run (vesp::AbstractFilter& filter, std::size_t blocks, unsigned seed = 1)
{
    const auto blockSize = filter.getBlockSize();
    const auto channels = filter.getChannelCount();
    FilterRun result{noise (channels, blocks * blockSize, seed), {}, true};
    result.output.assign (channels, std::vector<float> (blocks * blockSize));

    vesp::MultichannelAudioBuffer block (blockSize, channels);
    for (std::size_t b = 0; b < blocks; ++b)
    {
        for (std::uint8_t c = 0; c < channels; ++c)
            std::copy_n (result.input[c].begin() + b * blockSize, blockSize, block.getChannel (c));

        // The &= operator does not short-circuit, so later blocks are still processed after a
        // refusal. The block is changed in place and holds the output afterwards.
        result.everyBlockAccepted &= filter.processBlock (block);

        for (std::uint8_t c = 0; c < channels; ++c)
            std::copy_n (block.getChannel (c), blockSize, result.output[c].begin() + b * blockSize);
    }

    return result;
}

/** The largest difference between output and input delayed by latency (silence before it). */
float delayError (const FilterRun& result, std::size_t latency)
{
    float worst = 0.0f;
    for (std::size_t c = 0; c < result.input.size(); ++c)
        for (std::size_t t = 0; t < result.output[c].size(); ++t)
        {
            // Testing t < latency first keeps the unsigned difference from wrapping. With a
            // latency of 1792, output sample 1791 must be silent and sample 1792 must equal input
            // sample 0.
            const auto expected = t < latency ? 0.0f : result.input[c][t - latency];
            worst = std::max (worst, std::abs (result.output[c][t] - expected));
        }
    return worst;
}

// A failed ASSERT leaves only this function, which must return void for that; the calling test is
// marked as failed but runs on.
void setUp (vesp::AbstractFilter& filter, std::uint8_t channels, std::uint32_t fftSize, std::uint32_t overlap,
            std::uint8_t window, std::uint32_t blockSize)
{
    std::error_code status;
    filter.init (channels, fftSize, overlap, status, window);
    ASSERT_FALSE (status) << status.message();
    filter.setBlockSize (blockSize, status);
    ASSERT_FALSE (status) << status.message();
}

std::size_t blocksToCover (std::uint32_t latency, std::uint32_t blockSize)
{
    // Rounds latency + 4096 up to whole blocks and adds one, so at least 4096 samples after the
    // latency are compared. For a latency of 1792 and blocks of 256 this is 23 + 1 = 24 blocks.
    return (latency + 4096 + blockSize - 1) / blockSize + 1;
}

} // namespace

TEST (SpectralFilter, ReconstructsInputDelayedByLatencyForEveryBlockSize)
{
    struct Case
    {
        std::uint32_t blockSize;
        std::uint32_t latency;
    };

    // The hop is 2048 - 1792 = 256. Block sizes that divide it give a latency of 2048 minus the
    // block size, such as 1920 for 128. Others give a whole frame of 2048, or the block size
    // itself once that is larger.
    const Case cases[] = {{1, 2047},   {33, 2048},   {128, 1920},  {256, 1792},  {384, 2048},
                          {512, 2048}, {1024, 2048}, {2048, 2048}, {4096, 4096}, {16384, 16384}};

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.blockSize);
        vesp::Filter filter;
        setUp (filter, 2, 2048, 1792, vesp::blackmanWindow, test.blockSize);
        ASSERT_EQ (filter.getLatency(), test.latency);

        const auto result = run (filter, blocksToCover (test.latency, test.blockSize));
        EXPECT_TRUE (result.everyBlockAccepted);
        EXPECT_LE (delayError (result, test.latency), 1e-5f);
    }
}

TEST (SpectralFilter, DefaultSizesAndOtherWindowsReconstructToo)
{
    // The hops are 1024, 1024, 324 and 312. Only the first block size divides its hop, giving 2048
    // - 512 = 1536; the others wait for a whole frame.
    struct Case
    {
        std::uint32_t fftSize, overlap;
        std::uint8_t window;
        std::uint32_t blockSize, latency;
    };

    // The last two overlaps leave hops that do not divide the frame.
    const Case cases[] = {{2048, 1024, vesp::hammingWindow, 512, 1536},
                          {2048, 1024, vesp::blackmanWindow, 100, 2048},
                          {1024, 700, vesp::hammingWindow, 256, 1024},
                          {512, 200, 7, 64, 512}};

    for (const auto& test : cases)
    {
        SCOPED_TRACE (::testing::Message()
                      << test.fftSize << "/" << test.overlap << "/" << int (test.window));
        // Window type 7 is unknown and makes init print messages, which are kept out of the test
        // log. The capture has to be ended in each round, because a second one cannot start while
        // the first is open.
        testing::internal::CaptureStderr();
        vesp::Filter filter;
        setUp (filter, 1, test.fftSize, test.overlap, test.window, test.blockSize);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ (filter.getLatency(), test.latency);

        const auto result = run (filter, blocksToCover (test.latency, test.blockSize));
        EXPECT_LE (delayError (result, test.latency), 1e-5f);
    }
}

TEST (SpectralFilter, HookSeesEveryChannelAndCanSilenceTheOutput)
{
    vesp::Filter filter;
    setUp (filter, 3, 2048, 1792, vesp::blackmanWindow, 512);

    std::size_t frames = 0;
    filter.setSpectrumCallback (
        [&] (const std::vector<std::complex<float>*>& spectra, unsigned int bins)
        {
            ++frames;
            EXPECT_EQ (spectra.size(), 3u);
            // A real signal of 2048 samples has 2048 / 2 + 1 different bins.
            EXPECT_EQ (bins, 1025u);
            for (auto* spectrum : spectra)
                std::fill_n (spectrum, bins, std::complex<float>());
        });

    const auto result = run (filter, 12);
    // Without this check the test would also pass if the callback never ran and the output were
    // silent for another reason.
    EXPECT_GT (frames, 0u);
    for (const auto& channel : result.output)
        for (const auto sample : channel)
            ASSERT_EQ (sample, 0.0f);
}

TEST (SpectralFilter, UnknownWindowIsRectangularAndReportedForEveryWindowMade)
{
    // An unknown type gives a window of ones, and init still reports success: the message is the
    // only sign of it. The four lines expected below mean that init makes four windows.
    EXPECT_EQ (vesp::makeWindow (7, 4), std::vector<float> (4, 1.0f));

    testing::internal::CaptureStderr();
    vesp::Filter filter;
    std::error_code status;
    filter.init (1, 256, 128, status, 7);
    const auto messages = testing::internal::GetCapturedStderr();

    EXPECT_FALSE (status);
    EXPECT_EQ (messages, "Unkown window type\nUnkown window type\nUnkown window type\nUnkown window type\n");
}

TEST (SpectralFilter, BlockSizeChangeDropsBufferedSamplesAndRestarts)
{
    vesp::Filter filter;
    setUp (filter, 1, 2048, 1792, vesp::blackmanWindow, 512);
    // 3584 samples fill more than one frame, so the buffers hold old signal when the size changes.
    // The two runs use different seeds, so any remainder of the first would show as an error.
    run (filter, 7, 5);

    std::error_code status;
    filter.setBlockSize (256, status);
    ASSERT_FALSE (status);

    // Nothing of the earlier signal may reach the restarted stream, not even in the silence that
    // comes before its latency.
    const auto result = run (filter, blocksToCover (1792, 256), 9);
    EXPECT_LE (delayError (result, 1792), 1e-5f);
}

TEST (SpectralFilter, UnchangedChannelsComeBackExactlyDelayedBesideChangedOnes)
{
    // 256 is one hop (each frame goes straight out), 512 two hops, 100 not a divisor of the hop.
    for (const std::uint32_t blockSize : {256u, 512u, 100u})
    {
        SCOPED_TRACE (blockSize);
        vesp::Filter filter;
        setUp (filter, 3, 2048, 1792, vesp::blackmanWindow, blockSize);
        // Counts from the first channel, so channel 0 has to come back bit for bit while channels
        // 1 and 2 go through the transform and may differ by rounding.
        filter.setUnchangedChannels (1);

        // The hook still sees the unchanged channel's spectrum, and halves the others.
        std::complex<float> seen;
        filter.setSpectrumCallback (
            [&] (const std::vector<std::complex<float>*>& spectra, unsigned int bins)
            {
                // Summing one bin over the frames is enough to show that the hook received the
                // channel's real spectrum and not zeros.
                seen += spectra[0][7];
                for (std::size_t c = 1; c < spectra.size(); ++c)
                    for (unsigned int k = 0; k < bins; ++k)
                        spectra[c][k] *= 0.5f;
            });

        const auto latency = filter.getLatency();
        auto result = run (filter, blocksToCover (latency, blockSize));
        EXPECT_TRUE (result.everyBlockAccepted);
        EXPECT_NE (seen, std::complex<float>());

        for (std::size_t t = 0; t < result.output[0].size(); ++t)
            ASSERT_EQ (result.output[0][t], t < latency ? 0.0f : result.input[0][t - latency]) << t;

        // Halving a spectrum halves the signal, so the input is scaled to serve as the expected
        // output.
        for (std::size_t c = 1; c < 3; ++c)
            for (auto& sample : result.input[c])
                sample *= 0.5f;
        // Channel 0 was already compared exactly. With its output empty, delayError finds no
        // samples there and skips it.
        result.input[0] = result.output[0] = {};
        EXPECT_LE (delayError (result, latency), 1e-5f);
    }
}

TEST (SpectralFilter, RefusesWhatItCannotProcess)
{
    vesp::Filter filter;
    vesp::MultichannelAudioBuffer block (512, 2);
    EXPECT_FALSE (filter.processBlock (block)) << "not set up";

    std::error_code status;
    // An overlap as long as the frame would leave a hop of 0, and the filter could never advance.
    filter.init (2, 2048, 2048, status, vesp::blackmanWindow);
    EXPECT_TRUE (status) << "overlap must be smaller than the frame";
    EXPECT_FALSE (filter.processBlock (block));

    setUp (filter, 2, 2048, 1792, vesp::blackmanWindow, 512);
    for (const std::uint32_t badSize : {0u, vesp::AbstractFilter::maximumBlockSize + 1})
    {
        filter.setBlockSize (badSize, status);
        EXPECT_TRUE (status) << badSize;
        // A refused size must leave the previous one in force, so the filter still works with
        // blocks of 512.
        EXPECT_EQ (filter.getBlockSize(), 512u);
    }

    block.getChannel (0)[0] = 0.5f;
    vesp::MultichannelAudioBuffer shortBlock (256, 2);
    vesp::MultichannelAudioBuffer monoBlock (512, 1);
    // A block has to match the filter in both length and channel count; neither a shorter block
    // nor one with fewer channels is processed in part.
    EXPECT_FALSE (filter.processBlock (shortBlock));
    EXPECT_FALSE (filter.processBlock (monoBlock));
    EXPECT_TRUE (filter.processBlock (block));
}
