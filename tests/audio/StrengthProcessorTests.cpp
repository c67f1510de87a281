/*
 * Streams noise through a StrengthProcessor and compares the output with the input delayed by the
 * processor's latency. The buffer holds the channels of the original first and then those of each
 * stem, and process replaces them in place. It returns true only when it can give back a whole
 * host block, and stream joins just those blocks into one signal. A processor is prepared before
 * use, and prepared again after release. The masks are checked by calling processSpectra directly,
 * without the filter.
 */
#include <gtest/gtest.h>
#include <random>
#include <thread>

#include "audio/StrengthProcessor.h"
#include "foundation/exceptions/Exceptions.h"

namespace
{

using Signal = std::vector<std::vector<float>>;

Signal noise (int channels, int length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    Signal signal (static_cast<std::size_t> (channels),
                   std::vector<float> (static_cast<std::size_t> (length)));
    for (auto& channel : signal)
        for (auto& v : channel)
            v = distribution (random);
    return signal;
}

// blockSize is the size the processor is prepared for; the host blocks passed later may be smaller
// or up to twice as large.
juce::dsp::ProcessSpec spec (std::uint32_t blockSize, std::uint32_t channelsPerSource)
{
    return {44100.0, blockSize, channelsPerSource};
}

struct Streamed
{
    Signal output;
    // One entry for each call, including those that gave false and added nothing to output.
    std::vector<bool> results;
};

/** Feeds input in host blocks of hostBlock samples; keeps the output of every call that gave true. */
Streamed stream (strength::StrengthProcessor& processor, const Signal& input, int hostBlock, bool apply,
                 std::shared_ptr<std::vector<double>> strengths = {})
{
    const auto channels = static_cast<int> (input.size());
    const auto length = static_cast<int> (input[0].size());
    Streamed result{Signal (input.size()), {}};
    juce::AudioBuffer<float> buffer (channels, hostBlock);

    // A remainder shorter than a host block at the end of the input is not sent.
    for (int start = 0; start + hostBlock <= length; start += hostBlock)
    {
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, input[static_cast<std::size_t> (c)].data() + start, hostBlock);

        const auto complete = processor.process (buffer, apply, strengths);
        result.results.push_back (complete);

        if (complete)
            for (int c = 0; c < channels; ++c)
                result.output[static_cast<std::size_t> (c)].insert (
                    result.output[static_cast<std::size_t> (c)].end(), buffer.getReadPointer (c),
                    buffer.getReadPointer (c) + hostBlock);
    }

    return result;
}

/** The largest difference between output channel c and expected[c] delayed by latency (silence before). */
float delayError (const Signal& output, const Signal& expected, std::size_t latency)
{
    float worst = 0.0f;
    for (std::size_t c = 0; c < output.size(); ++c)
        for (std::size_t t = 0; t < output[c].size(); ++t)
        {
            // The comparison comes first so that t - latency cannot wrap below zero. Samples
            // before the latency must be silent.
            const auto wanted = t < latency ? 0.0f : expected[c][t - latency];
            worst = std::max (worst, std::abs (output[c][t] - wanted));
        }
    return worst;
}

} // namespace

TEST (StrengthProcessor, WithoutMasksEveryChannelPassesDelayedAndEveryBlockCompletes)
{
    strength::StrengthProcessor processor;
    processor.prepare (spec (512, 2), 2);
    EXPECT_EQ (processor.getLatency(), 2048u);

    // Six channels are two each for the original and two stems.
    const auto input = noise (6, 512 * 16, 1);
    const auto result = stream (processor, input, 512, false);

    // Host and prepared block size are equal here, so no call has to wait for more input.
    EXPECT_EQ (std::count (result.results.begin(), result.results.end(), false), 0);
    EXPECT_LE (delayError (result.output, input, 2048), 1e-5f);
}

TEST (StrengthProcessor, HostBlocksUpToTwiceThePreparedSizeLoseNothing)
{
    // Blocks of 1.9 x the prepared size fill the output ring furthest.
    for (const int hostBlock : {100, 512, 972, 1024})
    {
        SCOPED_TRACE (hostBlock);
        strength::StrengthProcessor processor;
        processor.prepare (spec (512, 1), 1);

        const auto input = noise (2, hostBlock * 40, 2);
        const auto result = stream (processor, input, hostBlock, false);

        // An empty output would give an error of 0 and pass the comparison below.
        ASSERT_FALSE (result.output[0].empty());
        EXPECT_LE (delayError (result.output, input, processor.getLatency()), 1e-5f);
    }
}

TEST (StrengthProcessor, StemsOfStrengthOneAddUpToTheOriginal)
{
    strength::StrengthProcessor processor;
    processor.prepare (spec (256, 2), 2);
    const auto latency = processor.getLatency();

    const auto input = noise (6, 256 * 24, 3);
    const auto result = stream (processor, input, 256, true, std::make_shared<std::vector<double>> (2, 1.0));

    // At strength 1 the masks are A / (A + B) and B / (A + B), which add up to 1, so the two stems
    // together give the original again. Channels 2 and 3 belong to the first stem, 4 and 5 to the
    // second.
    Signal stemSum (2, std::vector<float> (result.output[0].size()));
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t t = 0; t < stemSum[c].size(); ++t)
            stemSum[c][t] = result.output[2 + c][t] + result.output[4 + c][t];

    const Signal original{input[0], input[1]};
    EXPECT_LE (delayError (stemSum, original, latency), 1e-4f);
    EXPECT_LE (delayError ({result.output[0], result.output[1]}, original, latency), 1e-5f)
        << "the original passes unchanged";
}

TEST (StrengthProcessor, SingleNonSilentStemBecomesTheOriginal)
{
    strength::StrengthProcessor processor;
    processor.prepare (spec (512, 1), 1);

    auto input = noise (2, 512 * 16, 4);
    const auto result = stream (processor, input, 512, true, std::make_shared<std::vector<double>> (1, 4.0));

    // With no other stem the mask is A / (A + 0) = 1 at any strength. The stem's channel must
    // therefore hold the original's noise, input 0, and not its own.
    EXPECT_LE (delayError ({result.output[1]}, {input[0]}, processor.getLatency()), 1e-5f);
}

TEST (StrengthProcessor, MasksFollowMagnitudesAndStrengths)
{
    strength::StrengthProcessor processor;
    processor.prepare (spec (256, 1), 2);

    // One call sets the masks on and hands over the strengths.
    juce::AudioBuffer<float> buffer (3, 256);
    buffer.clear();
    // The strengths belong to the stems in order: 2.0 weighs B in the mask of A, and 0.5 weighs A
    // in the mask of B.
    processor.process (buffer, true, std::make_shared<std::vector<double>> (std::vector<double>{2.0, 0.5}));

    struct Case
    {
        std::complex<float> stemA, stemB;
        float maskA, maskB;
    };

    // |A| = 3 and |B| = 1: A keeps 3 / (3 + 2 x 1), B keeps 1 / (1 + 0.5 x 3).
    const Case cases[] = {{{3.0f, 0.0f}, {0.0f, 1.0f}, 0.6f, 0.4f},
                          {{0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, 0.0f},
                          {{0.0f, 0.0f}, {2.0f, 0.0f}, 0.0f, 1.0f}};
    constexpr unsigned int bins = 1025;
    std::vector<std::complex<float>> original (bins, {1.0f, -2.0f});
    std::vector<std::complex<float>> stemA (bins), stemB (bins);

    for (std::size_t k = 0; k < bins; ++k)
    {
        // The three cases take turns over the bins. The one with both stems at zero must give
        // masks of 0, where a plain 0 / 0 would give NaN.
        stemA[k] = cases[k % 3].stemA;
        stemB[k] = cases[k % 3].stemB;
    }

    processor.processSpectra ({original.data(), stemA.data(), stemB.data()}, bins);

    for (std::size_t k = 0; k < bins; ++k)
    {
        const auto& test = cases[k % 3];
        // The mask scales the original's bin, and the stem contributes only its magnitude. For the
        // first case stem A becomes 0.6 x (1, -2) = (0.6, -1.2), whatever its own phase was.
        ASSERT_NEAR (std::abs (stemA[k] - original[k] * test.maskA), 0.0f, 1e-6f) << "bin " << k;
        ASSERT_NEAR (std::abs (stemB[k] - original[k] * test.maskB), 0.0f, 1e-6f) << "bin " << k;
        ASSERT_EQ (original[k], std::complex<float> (1.0f, -2.0f));
    }
}

TEST (StrengthProcessor, RefusesLayoutsTheFilterCannotHold)
{
    struct Case
    {
        std::uint32_t blockSize, channelsPerSource;
        std::uint8_t stems;
    };

    // The channel total is channelsPerSource x (stems + 1), which may not exceed 255. The first
    // two cases give 2 x 128 and 256 x 1, both 256; the third fails for its block size of 0.
    const Case cases[] = {{512, 2, 127}, {512, 256, 0}, {0, 2, 4}};

    for (const auto& test : cases)
    {
        strength::StrengthProcessor processor;
        // Caught by hand and not with EXPECT_THROW, so that the message can be checked too.
        try
        {
            processor.prepare (spec (test.blockSize, test.channelsPerSource), test.stems);
            ADD_FAILURE() << "prepared " << test.blockSize << " x " << test.channelsPerSource << " x "
                          << int (test.stems);
        }
        catch (const exception::StrengthProcessingError& e)
        {
            EXPECT_STREQ (e.what(), "Cannot initialize vesp filter");
        }
    }

    strength::StrengthProcessor largest;
    // One channel for each of 254 stems and the original makes 255, the largest total accepted.
    EXPECT_NO_THROW (largest.prepare (spec (64, 1), 254));
}

TEST (StrengthProcessor, WithoutChannelsProcessCompletesAtOnce)
{
    strength::StrengthProcessor processor;
    processor.prepare (spec (512, 0), 4);

    juce::AudioBuffer<float> buffer (0, 512);
    // With no channels there is no output to wait for, so the first call already returns true.
    EXPECT_TRUE (processor.process (buffer, true, std::make_shared<std::vector<double>> (4, 1.0)));
}

TEST (StrengthProcessor, ResetEmptiesTheRingsAndReleaseNeedsANewPrepare)
{
    strength::StrengthProcessor processor;
    processor.prepare (spec (512, 1), 1);

    // Half a block stays in the input ring; after the reset it must be gone.
    juce::AudioBuffer<float> half (2, 256);
    half.clear();
    EXPECT_FALSE (processor.process (half, false, {}));
    processor.reset();

    juce::AudioBuffer<float> full (2, 512);
    full.clear();
    EXPECT_TRUE (processor.process (full, false, {}));
    // This call is the proof of the reset. Had the earlier 256 samples remained, they would now
    // make up a full block of 512 together with these, and the result would be true.
    EXPECT_FALSE (processor.process (half, false, {}));

    processor.release();
    processor.prepare (spec (256, 1), 1);
    // The same half block is a whole one for a processor prepared with 256, so it completes at
    // once.
    EXPECT_TRUE (processor.process (half, false, {}));
}

TEST (StrengthProcessor, PreparesOnTwoThreadsAtOnce)
{
    const auto input = noise (4, 512 * 12, 6);
    Streamed results[2];

    // Each thread has its own processor and result and only reads the shared input, so the two can
    // meet only inside the processor's own code.
    auto work = [&input] (Streamed& result)
    {
        strength::StrengthProcessor processor;
        processor.prepare (spec (512, 2), 1);
        result = stream (processor, input, 512, false);
    };

    std::thread first (work, std::ref (results[0]));
    std::thread second (work, std::ref (results[1]));
    // Both threads must have ended before their results are read.
    first.join();
    second.join();

    for (const auto& result : results)
        EXPECT_LE (delayError (result.output, input, 2048), 1e-5f);
}
