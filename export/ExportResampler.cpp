/*
 * Incoming frames are appended to a history per channel, and produce() interpolates from it every
 * output frame whose neighbouring input has arrived. Running counters tie the calls together:
 * firstKept and received bound the input that history holds, while produced gives the next output
 * frame and so the oldest input still needed. Blocks go through process() in order, then finish()
 * makes the frames held back for lack of later input. At equal rates history stays empty.
 */
#include "export/ExportResampler.h"

#include <cmath>

namespace model
{

namespace
{
/** The 5-point Lagrange weights of the nodes -2 .. 2 at offset t from node 0. */
std::array<double, 5> lagrangeWeights (double t) noexcept
{
    std::array<double, 5> weights{};

    for (int j = -2; j <= 2; ++j)
    {
        // Each weight is 1 at its own node and 0 at the other four, so t = 0 gives 0, 0, 1, 0, 0
        // and the input frame comes out unchanged.
        double w = 1.0;

        for (int m = -2; m <= 2; ++m)
            if (m != j)
                w *= (t - m) / (j - m);

        weights[(size_t)(j + 2)] = w;
    }

    return weights;
}
} // namespace

// The length is rounded down: 1001 input frames at ratio 2 give 500. A ratio of zero or less gives
// length 0, so no frame is produced.
ExportResampler::ExportResampler (int channels, double conversionRatio, juce::int64 inputLength)
    : numChannels (channels), ratio (conversionRatio),
      outputLength (conversionRatio > 0.0 ? static_cast<juce::int64> ((double)inputLength / conversionRatio)
                                          : 0),
      history ((size_t)juce::jmax (0, channels))
{
}

int ExportResampler::passThrough (int numSamples) noexcept
{
    jassert (isPassThrough());

    const auto count = juce::jlimit ((juce::int64)0, (juce::int64)numSamples, outputLength - produced);
    received += numSamples;
    produced += count;
    return static_cast<int> (count);
}

int ExportResampler::process (const juce::AudioBuffer<float>& input, int numSamples,
                              juce::AudioBuffer<float>& output)
{
    // At equal rates nothing is kept: the frames are copied as they come.
    if (isPassThrough())
    {
        const auto count = passThrough (numSamples);
        output.setSize (numChannels, juce::jmax (1, count), false, false, true);

        for (int c = 0; c < numChannels && count > 0; ++c)
            output.copyFrom (c, 0, input, juce::jmin (c, input.getNumChannels() - 1), 0, count);

        return count;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* samples = input.getReadPointer (juce::jmin (c, input.getNumChannels() - 1));
        history[(size_t)c].insert (history[(size_t)c].end(), samples, samples + numSamples);
    }

    received += numSamples;
    return produce (output, false);
}

int ExportResampler::finish (juce::AudioBuffer<float>& output)
{
    if (! isPassThrough())
        return produce (output, true);

    // The frames have passed already; what the output still lacks lies beyond the input: silence.
    const auto count = static_cast<int> (juce::jmax ((juce::int64)0, outputLength - produced));
    output.setSize (numChannels, juce::jmax (1, count), false, false, true);
    output.clear();
    produced += count;
    return count;
}

float ExportResampler::valueAt (int channel, juce::int64 index) const noexcept
{
    if (index < firstKept || index >= received)
        return 0.0f;

    return history[(size_t)channel][(size_t)(index - firstKept)];
}

int ExportResampler::produce (juce::AudioBuffer<float>& output, bool inputComplete)
{
    const auto lastNeeded = [&] (juce::int64 k)
    { return static_cast<juce::int64> (std::floor ((double)k * ratio)) + reach; };

    auto end = produced;

    // At ratio 2, 512 received frames allow output frames 0 to 254, since frame 255 would need
    // input frame 512. Once the input is complete, valueAt() supplies zeros past its end.
    while (end < outputLength && (inputComplete || lastNeeded (end) < received))
        ++end;

    const auto count = static_cast<int> (end - produced);
    output.setSize (numChannels, juce::jmax (1, count), false, false, true);

    for (int i = 0; i < count; ++i)
    {
        const auto position = (double)(produced + i) * ratio;
        const auto node = static_cast<juce::int64> (std::floor (position));
        const auto weights = lagrangeWeights (position - (double)node);

        for (int c = 0; c < numChannels; ++c)
        {
            double sum = 0.0;

            for (int j = -reach; j <= reach; ++j)
                sum += weights[(size_t)(j + reach)] * valueAt (c, node + j);

            output.setSample (c, i, static_cast<float> (sum));
        }
    }

    produced = end;
    dropUnneededInput();
    return count;
}

void ExportResampler::dropUnneededInput()
{
    const auto nextNode = static_cast<juce::int64> (std::floor ((double)produced * ratio));
    // The next position still needs its two earlier neighbours: after 255 frames at ratio 2 the
    // next node is 510, so history then begins at 508. The limits matter at the start, where the
    // result is negative, and at high ratios, where it can lie past the received input.
    const auto keepFrom = juce::jlimit (firstKept, received, nextNode - reach);
    const auto drop = static_cast<size_t> (keepFrom - firstKept);

    if (drop == 0)
        return;

    for (auto& channel : history)
        channel.erase (channel.begin(), channel.begin() + (std::ptrdiff_t)drop);

    firstKept = keepFrom;
}

} // namespace model
