// De-bleed cost against the bare transforms it needs: four stereo stems plus
// the original at 44.1 kHz. Both report "x_realtime", seconds of audio handled
// per second of one core, so the two rates compare directly. Both use the same
// measured FFTW plans, as the program does (see MeasuredPlans.h).

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>

#include "audio/StrengthProcessor.h"
#include "audio/vesp/AlignedArray.h"
#include "audio/vesp/Fft.h"
#include "benchmarks/MeasuredPlans.h"

namespace
{

constexpr double sampleRate = 44100.0;
constexpr std::uint32_t channelsPerSource = 2;
constexpr std::uint8_t stems = 4;
constexpr int channels = channelsPerSource * (stems + 1);
constexpr std::uint32_t fftSize = 2048;
constexpr std::uint32_t hop = 256;

void reportRealtime (benchmark::State& state, std::int64_t samplesPerIteration)
{
    state.counters["x_realtime"] =
        benchmark::Counter (static_cast<double> (state.iterations() * samplesPerIteration) / sampleRate,
                            benchmark::Counter::kIsRate);
}

void fillWithTones (juce::AudioBuffer<float>& buffer, int offset)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.1f * std::sin (0.003f * float ((offset + i) * (c + 1))));
}

void strengthProcess (benchmark::State& state)
{
    const auto hostBlock = static_cast<int> (state.range (0));
    strength::StrengthProcessor processor;
    processor.prepare ({sampleRate, static_cast<juce::uint32> (hostBlock), channelsPerSource}, stems);

    // A whole second of input, cycled, so every frame sees varied spectra.
    const int blocksPerCycle = static_cast<int> (sampleRate) / hostBlock;
    std::vector<juce::AudioBuffer<float>> inputs;
    for (int b = 0; b < blocksPerCycle; ++b)
    {
        inputs.emplace_back (channels, hostBlock);
        fillWithTones (inputs.back(), b * hostBlock);
    }

    auto strengths = std::make_shared<std::vector<double>> (stems, 4.0);
    int next = 0;

    for (auto _ : state)
    {
        // Processed in place: the next round through the cycle feeds the
        // de-bled output back in, which is still music-like input.
        benchmark::DoNotOptimize (
            processor.process (inputs[static_cast<std::size_t> (next)], true, strengths));
        next = (next + 1) % blocksPerCycle;
    }

    reportRealtime (state, hostBlock);
}

/** The transforms of one hop, nothing else: a forward per channel and an inverse per stem channel,
    as the filter passes the original's channels (the first ones) through without transforming them
    back. The inverse is the filter's own, unscaled and working in its input's place; the input is
    rebuilt from the forward's output each time, as the filter's frames are. */
void bareTransforms (benchmark::State& state)
{
    std::error_code status;
    auto fft = vesp::createFft (fftSize, status);
    if (status)
    {
        state.SkipWithError ("no transform");
        return;
    }

    std::vector<vesp::AlignedArray<float>> frames;
    std::vector<vesp::AlignedArray<std::complex<float>>> spectra;
    vesp::AlignedArray<float> output (fftSize);
    for (int c = 0; c < channels; ++c)
    {
        frames.emplace_back (fftSize);
        spectra.emplace_back (fftSize / 2 + 1);
        for (std::uint32_t i = 0; i < fftSize; ++i)
            frames.back()[i] = 0.1f * std::sin (0.003f * float (i * std::uint32_t (c + 1)));
    }

    for (auto _ : state)
    {
        for (int c = 0; c < channels; ++c)
            fft->forward (frames[std::size_t (c)].data(), spectra[std::size_t (c)].data());
        for (int c = channelsPerSource; c < channels; ++c)
            fft->inverseUnscaled (spectra[std::size_t (c)].data(), output.data());

        benchmark::ClobberMemory();
    }

    reportRealtime (state, hop);
}

} // namespace

BENCHMARK (strengthProcess)->Arg (256)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (bareTransforms)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    std::printf (
        "strengthProcess: the de-bleed of four stereo stems and the original (10 channels, 2048-point\n"
        "  frames every 256 samples), host blocks of 256 or 512 samples\n"
        "bareTransforms: only the transforms of one hop, with the same measured plans: the forward of\n"
        "  every channel and the inverse of every stem channel (the original's pass through)\n"
        "Goals: de-bleed >= 130 x_realtime on one core, <= 1.5 x the bare transforms' time\n\n");

    useMeasuredPlans();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
