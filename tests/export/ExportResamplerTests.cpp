#include <gtest/gtest.h>

#include "export/ExportResampler.h"

namespace
{

constexpr int channels = 2;

/** Feeds a ramp (channel c, frame n: c * 10000 + n) in blocks of the given sizes and gives every
    output frame, the finish included, in order. */
juce::AudioBuffer<float> run (model::ExportResampler& resampler, const std::vector<int>& blocks)
{
    juce::AudioBuffer<float> all (channels, 0), output;
    int fed = 0;

    const auto append = [&] (int count)
    {
        const auto start = all.getNumSamples();
        all.setSize (channels, start + count, true);

        for (int c = 0; c < channels; ++c)
            all.copyFrom (c, start, output, c, 0, count);
    };

    for (const auto size : blocks)
    {
        juce::AudioBuffer<float> block (channels, size);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < size; ++i)
                block.setSample (c, i, static_cast<float> (c * 10000 + fed + i));

        fed += size;
        append (resampler.process (block, size, output));
    }

    append (resampler.finish (output));
    return all;
}

} // namespace

TEST (ExportResampler, EqualRatesGiveTheInputCutOrFilledWithSilenceToItsLength)
{
    struct Case
    {
        const char* name;
        std::vector<int> blocks;
    };

    // 1000 frames announced; the blocks bring exactly that many, fewer or more.
    const Case cases[] = {
        {"exact, odd blocks", {1, 7, 300, 692}},
        {"short", {512, 88}},
        {"long", {999, 201}},
        {"nothing", {}},
    };

    for (const auto& [name, blocks] : cases)
    {
        SCOPED_TRACE (name);
        model::ExportResampler resampler (channels, 1.0, 1000);
        ASSERT_TRUE (resampler.isPassThrough());

        const auto output = run (resampler, blocks);
        ASSERT_EQ (output.getNumSamples(), 1000);

        int fed = 0;
        for (const auto size : blocks)
            fed += size;

        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < 1000; ++n)
                ASSERT_EQ (output.getSample (c, n), n < fed ? static_cast<float> (c * 10000 + n) : 0.0f)
                    << "channel " << c << ", frame " << n;
    }
}

TEST (ExportResampler, OtherRatesInterpolateTheInputAtTheirPositions)
{
    // Twice the rate: output frame k is the input at k / 2. Lagrange interpolation of five
    // points is exact on the ramp wherever its neighbours lie inside the input.
    model::ExportResampler resampler (channels, 0.5, 1000);
    ASSERT_FALSE (resampler.isPassThrough());

    const auto output = run (resampler, {300, 1, 699});
    ASSERT_EQ (output.getNumSamples(), 2000);

    for (int c = 0; c < channels; ++c)
        for (int k = 4; k < 1990; ++k)
            ASSERT_NEAR (output.getSample (c, k), c * 10000 + 0.5 * k, 1e-3)
                << "channel " << c << ", frame " << k;
}
