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
        double w = 1.0;

        for (int m = -2; m <= 2; ++m)
            if (m != j)
                w *= (t - m) / (j - m);

        weights[(size_t)(j + 2)] = w;
    }

    return weights;
}
} // namespace

ExportResampler::ExportResampler (int channels, double conversionRatio, juce::int64 inputLength)
    : numChannels (channels), ratio (conversionRatio),
      outputLength (conversionRatio > 0.0 ? static_cast<juce::int64> ((double)inputLength / conversionRatio)
                                          : 0),
      history ((size_t)juce::jmax (0, channels))
{
}

int ExportResampler::process (const juce::AudioBuffer<float>& input, int numSamples,
                              juce::AudioBuffer<float>& output)
{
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
    return produce (output, true);
}

float ExportResampler::valueAt (int channel, juce::int64 index) const noexcept
{
    if (index < firstKept || index >= received)
        return 0.0f;

    return history[(size_t)channel][(size_t)(index - firstKept)];
}

int ExportResampler::produce (juce::AudioBuffer<float>& output, bool inputComplete)
{
    // At equal rates the frames pass unchanged: exactness matters more than the interpolator here.
    const bool passThrough = ratio == 1.0;
    const auto lastNeeded = [&] (juce::int64 k)
    { return static_cast<juce::int64> (std::floor ((double)k * ratio)) + (passThrough ? 0 : reach); };

    auto end = produced;

    while (end < outputLength && (inputComplete || lastNeeded (end) < received))
        ++end;

    const auto count = static_cast<int> (end - produced);
    output.setSize (numChannels, juce::jmax (1, count), false, false, true);

    if (passThrough)
    {
        const auto available =
            static_cast<int> (juce::jlimit ((juce::int64)0, (juce::int64)count, received - produced));

        for (int c = 0; c < numChannels; ++c)
        {
            if (available > 0)
                output.copyFrom (c, 0, history[(size_t)c].data() + (produced - firstKept), available);

            if (count > available)
                output.clear (c, available, count - available);
        }
    }
    else
    {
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
    }

    produced = end;
    dropUnneededInput();
    return count;
}

void ExportResampler::dropUnneededInput()
{
    const auto nextNode = static_cast<juce::int64> (std::floor ((double)produced * ratio));
    const auto keepFrom = juce::jlimit (firstKept, received, nextNode - reach);
    const auto drop = static_cast<size_t> (keepFrom - firstKept);

    if (drop == 0)
        return;

    for (auto& channel : history)
        channel.erase (channel.begin(), channel.begin() + (std::ptrdiff_t)drop);

    firstKept = keepFrom;
}

} // namespace model
