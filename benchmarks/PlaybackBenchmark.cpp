// Renders a minute of a four-stem stereo project with de-bleed on through the transport
// player, pulling device-sized blocks back to back, and reports how far ahead of real time
// the audio path runs and how much of a block period its slowest callback took, in wall time
// and in the thread's CPU time, counting from the first callback after the player is prepared
// and the project loaded. Each of the five runs prepares a new player (with the program's
// measured FFT plans) and prints its own slowest callbacks: the goal holds for every run.

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include "audio/TransportPlayer.h"
#include "benchmarks/MeasuredPlans.h"
#include "benchmarks/SmokeRun.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"

namespace
{
/** CPU time of the calling thread: unlike the wall clock, it leaves out the time the
    thread waited while other processes of a busy machine ran. */
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
const int seconds = bench::sized (60, 2);
constexpr int numStems = 4;

juce::File writeTestFile (const juce::File& folder, int index)
{
    auto file = folder.getChildFile ("track" + juce::String (index) + ".wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 16, {}, 0));

    juce::AudioBuffer<float> chunk (2, 44100);
    juce::Random random (index);

    for (int s = 0; s < seconds; ++s)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < chunk.getNumSamples(); ++i)
                chunk.setSample (c, i,
                                 0.2f * std::sin (0.05f * (float)(index + 1) * (float)i) +
                                     0.1f * (random.nextFloat() - 0.5f));

        writer->writeFromAudioSampleBuffer (chunk, 0, chunk.getNumSamples());
    }

    return file;
}

/** The runtime tree of one project with a four-stem separation, de-bleed on for every stem. */
juce::ValueTree makeProjectTree (juce::ValueTree root)
{
    juce::ValueTree project ("0_project");
    root.appendChild (project, nullptr);
    project.setProperty (ids::selectedSeparation, "0", nullptr);

    juce::ValueTree original ("0_original_track");
    project.appendChild (original, nullptr);
    original.setProperty (ids::activated, false, nullptr);

    juce::ValueTree separation ("0_0_separation");
    project.appendChild (separation, nullptr);
    separation.setProperty (ids::trackCount, numStems, nullptr);

    for (int i = 0; i < numStems; ++i)
    {
        juce::ValueTree stem (juce::String (i) + "_0_0_stem_track");
        separation.appendChild (stem, nullptr);
        stem.setProperty (ids::activated, true, nullptr);
        stem.setProperty (ids::gain, 0.8, nullptr);
        stem.setProperty (ids::strength, 4.0, nullptr);
        stem.setProperty (ids::bypass, false, nullptr);
    }

    return project;
}

void playback (benchmark::State& state)
{
    // The settings the player reads must not be the user's own.
    const auto home = juce::File::createTempFile ("kovra-bench-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    settings::SharedSettings holder;
    settings::setUpStorage (*holder);

    const auto folder = juce::File::createTempFile ("kovra-bench");
    folder.createDirectory();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::vector<std::shared_ptr<juce::AudioFormatReader>> readers;

    for (int i = 0; i <= numStems; ++i)
        readers.emplace_back (formats.createReaderFor (writeTestFile (folder, i)));

    juce::ValueTree root ("root");
    const auto project = makeProjectTree (root);

    model::ProjectSources sources;
    sources.sampleRate = static_cast<float> (sampleRate);
    sources.project = KovraValueTree::withIndexPrefix (KovraValueTree (project), 0);

    for (auto& reader : readers)
        sources.readers.push_back (reader);

    const auto blockPeriod = blockSize / sampleRate;
    double worstCallback = 0.0;
    double worstCallbackCpu = 0.0;
    double totalCallbackSeconds = 0.0;
    long callbacks = 0;
    double totalSeconds = 0.0;
    long stalledBlocks = 0;
    int run = 0;

    for (auto _ : state)
    {
        model::TransportPlayer player;
        player.bind (KovraValueTree (root));
        player.prepareToPlay (blockSize, sampleRate);
        player.loadSources (sources, false);
        root.getChildWithName (ids::transportPlayer).setProperty (ids::transportState, 2, nullptr);

        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        const auto end = static_cast<juce::int64> (seconds * sampleRate) - blockSize;
        const auto started = juce::Time::getHighResolutionTicks();
        double runWorst = 0.0, runWorstCpu = 0.0;
        long runWorstIndex = 0, runWorstCpuIndex = 0, runCallbacks = 0;

        while (player.getMixer()->getNextReadPosition() < end)
        {
            const auto before = player.getMixer()->getNextReadPosition();
            const auto callbackStart = juce::Time::getHighResolutionTicks();
            const auto callbackCpuStart = threadCpuSeconds();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
            const auto callbackCpu = threadCpuSeconds() - callbackCpuStart;
            const auto callbackSeconds = juce::Time::highResolutionTicksToSeconds (
                juce::Time::getHighResolutionTicks() - callbackStart);

            if (callbackCpu > runWorstCpu)
                std::tie (runWorstCpu, runWorstCpuIndex) = std::make_pair (callbackCpu, runCallbacks);

            if (callbackSeconds > runWorst)
                std::tie (runWorst, runWorstIndex) = std::make_pair (callbackSeconds, runCallbacks);

            totalCallbackSeconds += callbackSeconds;
            ++callbacks;
            ++runCallbacks;
            benchmark::DoNotOptimize (buffer.getReadPointer (0));

            // A device would not come back before the reader caught up: do not count the wait.
            if (player.getMixer()->getNextReadPosition() == before)
            {
                ++stalledBlocks;
                player.getMixer()->waitForReadAhead();
            }
        }

        totalSeconds +=
            juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - started);
        worstCallback = std::max (worstCallback, runWorst);
        worstCallbackCpu = std::max (worstCallbackCpu, runWorstCpu);
        std::printf ("run %d: worst callback %.1f%% of the period wall (callback %ld), %.1f%% CPU "
                     "(callback %ld) of %ld callbacks\n",
                     ++run, 100.0 * runWorst / blockPeriod, runWorstIndex, 100.0 * runWorstCpu / blockPeriod,
                     runWorstCpuIndex, runCallbacks);
    }

    state.counters["realtime_factor"] = seconds * static_cast<double> (state.iterations()) / totalSeconds;
    state.counters["worst_callback_of_period"] = worstCallback / blockPeriod;
    state.counters["mean_callback_of_period"] =
        totalCallbackSeconds / static_cast<double> (callbacks) / blockPeriod;
    state.counters["worst_callback_cpu_of_period"] = worstCallbackCpu / blockPeriod;
    state.counters["stalled_blocks"] = static_cast<double> (stalledBlocks);

    readers.clear();
    folder.deleteRecursively();
    home.deleteRecursively();
}
} // namespace

BENCHMARK (playback)->Unit (benchmark::kMillisecond)->Iterations (bench::iterations (5))->UseRealTime();

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    std::printf (
        "playback: a minute of four stereo stems with de-bleed on, pulled through the transport player in\n"
        "  blocks of %d samples back to back; each run prepares a new player first\n\n",
        blockSize);

    useMeasuredPlans();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf ("\nGoal: worst callback below 10%% of the period (%d samples at %.0f Hz) in every run, "
                 "the machine otherwise idle.\n",
                 blockSize, sampleRate);
    return 0;
}
