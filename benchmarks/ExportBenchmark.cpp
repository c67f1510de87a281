// Exports three minutes of a four-stem stereo project to WAV (mix and stems) and to MP3 at
// 320 kbit/s (mix), with de-bleed bypassed and with it on, and has ffmpeg do comparable work in
// the same run. What each side does is printed with the results:
//   ourWav     the exporter: de-bleed of the four stems, their mix, and five 16-bit WAV files
//   ffmpegWav  ffmpeg: the four stem files mixed with amix and written with the stems to WAV
//   ourMp3     the exporter: de-bleed, the mix, and the mix encoded with LAME at 320k
//   ffmpegMp3  ffmpeg: the four stem files mixed with amix and encoded with libmp3lame at 320k
// The summary then sets the WAV export against the work it cannot avoid, in alternating rounds:
// the bare render (the mixer's blocks with the same de-bleed, read from the same files, no
// files written) plus ffmpeg writing the same five files as 16-bit WAV from memory (32-bit
// float input on a RAM disk). Times are wall-clock.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include "audio/TransportPlayer.h"
#include "benchmarks/MeasuredPlans.h"
#include "benchmarks/SmokeRun.h"
#include "export/ExportFormats.h"
#include "export/SourceMixerExporter.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"
#include "model/OriginalTrack.h"
#include "model/Separation.h"

namespace
{
constexpr double sampleRate = 44100.0;
const int seconds = bench::sized (180, 2);
constexpr int numStems = 4;

/** The project, its files and the player, made once for every benchmark. */
struct Fixture
{
    Fixture()
    {
        folder = juce::File::createTempFile ("kovra-bench-export");
        folder.getChildFile ("stems").createDirectory();
        output = folder.getChildFile ("out");
        output.createDirectory();
        writeFiles();

        project = KovraValueTree::createChild (ids::project,
                                               KovraValueTree::withIndexPrefix (KovraValueTree (root), 0));
        project.setProperty (ids::selectedSeparation, "0", nullptr);
        const auto handle = KovraValueTree::withIndexPrefix (KovraValueTree (project), 0);
        original.create (handle, folder.getChildFile ("song.wav"));

        std::vector<model::Separation::Result> results;

        for (int s = 0; s < numStems; ++s)
            results.push_back ({"stem" + juce::String (s) + ".wav", s});

        separation.create (KovraValueTree::withIndexPrefix (handle, 0), folder.getChildFile ("stems"),
                           results);
        original.node.setProperty (ids::activated, false, nullptr);

        for (auto& stem : separation.stems)
            stem->node.setProperty (ids::activated, true, nullptr);

        model::ProjectSources sources;
        sources.project = handle;
        original.addToSources (sources);
        separation.addToSources (sources);
        player.bind (KovraValueTree (root));
        player.prepareToPlay (512, sampleRate);
        player.loadSources (sources, false);
    }

    ~Fixture()
    {
        player.unloadSources();
        folder.deleteRecursively();
        memory.deleteRecursively();
    }

    void writeFiles() const
    {
        juce::WavAudioFormat wav;
        std::vector<std::unique_ptr<juce::AudioFormatWriter>> writers;

        for (int s = 0; s <= numStems; ++s)
        {
            const auto file = s == numStems ? folder.getChildFile ("song.wav")
                                            : folder.getChildFile ("stems/stem" + juce::String (s) + ".wav");
            writers.emplace_back (
                wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 16, {}, 0));
        }

        juce::AudioBuffer<float> chunk (2, 44100), sum (2, 44100);
        juce::Random random (1);

        for (int second = 0; second < seconds; ++second)
        {
            sum.clear();

            for (int s = 0; s < numStems; ++s)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < chunk.getNumSamples(); ++i)
                        chunk.setSample (
                            c, i,
                            0.15f * std::sin (0.03f * (float)(s + 1) * (float)(second * 44100 + i)) +
                                0.05f * (random.nextFloat() - 0.5f));

                writers[(size_t)s]->writeFromAudioSampleBuffer (chunk, 0, chunk.getNumSamples());

                for (int c = 0; c < 2; ++c)
                    sum.addFrom (c, 0, chunk, c, 0, chunk.getNumSamples());
            }

            writers.back()->writeFromAudioSampleBuffer (sum, 0, sum.getNumSamples());
        }
    }

    void setDebleed (bool on)
    {
        for (auto& stem : separation.stems)
            stem->node.setProperty (ids::bypass, ! on, nullptr);
    }

    void exportWith (int format, bool stems, int qualityIndex)
    {
        auto exporter = model::SourceMixerExporter::createFor (*player.getMixer());
        const auto extension = model::exportFormatExtensions[(size_t)format];
        model::ExportMixTarget mix{output.getChildFile ("mix" + extension), true};
        std::vector<bool> selected ((size_t)numStems, stems), active ((size_t)numStems, true);
        std::vector<juce::File> files;

        for (int s = 0; s < numStems; ++s)
            files.push_back (output.getChildFile ("stem" + juce::String (s) + extension));

        exporter->exportFiles (format, mix, selected, active, files, sampleRate, 16, {}, qualityIndex, -1.0,
                               -1.0, 1.0f);
    }

    /** The mixer's blocks of the whole project with the current de-bleed, and nothing else: an
        exporter's mixer over its own readers, like the export's, pulled block by block. */
    void renderBare()
    {
        auto mixer = model::SourceMixerExporter::createFor (*player.getMixer());
        mixer->setNextReadPosition (0);
        mixer->prepareToPlay (model::SourceMixerExporter::blockSize, sampleRate);

        juce::AudioBuffer<float> block (2, model::SourceMixerExporter::blockSize);
        const auto length = static_cast<juce::int64> (seconds * sampleRate);

        while (mixer->getNextReadPosition() < length)
        {
            mixer->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, block.getNumSamples()));
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        mixer->releaseResources();
    }

    /** The five files of the last WAV export as raw 32-bit floats on a RAM disk, for ffmpeg to
        write from memory. */
    void keepExportInMemory()
    {
        memory = juce::File ("/dev/shm").isDirectory()
                     ? juce::File ("/dev/shm").getNonexistentChildFile ("kovra-bench-export", "")
                     : folder.getChildFile ("memory");
        memory.createDirectory();

        for (const auto& name : fiveFiles())
            runFfmpeg ({"-i", out (name + ".wav"), "-f", "f32le", "-c:a", "pcm_f32le",
                        memory.getChildFile (name + ".f32").getFullPathName()});
    }

    /** ffmpeg writing the five files as 16-bit WAV from the floats in memory. */
    void writeFromMemory() const
    {
        juce::StringArray arguments;

        for (const auto& name : fiveFiles())
            arguments.addArray ({"-f", "f32le", "-ar", "44100", "-ac", "2", "-i",
                                 memory.getChildFile (name + ".f32").getFullPathName()});

        for (int i = 0; i < fiveFiles().size(); ++i)
            arguments.addArray (
                {"-map", juce::String (i), "-c:a", "pcm_s16le", out ("ffmpeg_" + fiveFiles()[i] + ".wav")});

        runFfmpeg (arguments);
    }

    /** Like the export, ffmpeg mixes the four stems itself before it encodes. */
    void encodeMixWithFfmpeg() const
    {
        runFfmpeg ({"-i", stem (0), "-i", stem (1), "-i", stem (2), "-i", stem (3), "-filter_complex",
                    "[0][1][2][3]amix=inputs=4:normalize=0[m]", "-map", "[m]", "-c:a", "libmp3lame", "-b:a",
                    "320k", out ("ffmpeg_mix.mp3")});
    }

    static juce::StringArray fiveFiles() { return {"mix", "stem0", "stem1", "stem2", "stem3"}; }

    void runFfmpeg (const juce::StringArray& arguments) const
    {
        juce::ChildProcess process;
        juce::StringArray all{"ffmpeg", "-v", "error", "-y"};
        all.addArray (arguments);

        if (! process.start (all, 0) || ! process.waitForProcessToFinish (-1) || process.getExitCode() != 0)
            std::abort();
    }

    juce::String stem (int s) const
    {
        return folder.getChildFile ("stems/stem" + juce::String (s) + ".wav").getFullPathName();
    }

    juce::String out (const juce::String& name) const { return output.getChildFile (name).getFullPathName(); }

    settings::SharedSettings holder;
    // Before the player, which reads the settings as it is made.
    const bool storageSetUp = (settings::setUpStorage (*holder), true);
    juce::SharedResourcePointer<juce::ApplicationCommandManager> commandManager;
    juce::File folder, output, memory;
    juce::ValueTree root{"root"};
    juce::ValueTree project;
    model::OriginalTrack original;
    model::Separation separation;
    model::TransportPlayer player;
};

Fixture* fixture = nullptr;
constexpr int mp3Cbr320 = 23;

void reportRealTime (benchmark::State& state)
{
    state.counters["realtime_factor"] =
        benchmark::Counter (seconds * (double)state.iterations(), benchmark::Counter::kIsRate);
}

void ourWav (benchmark::State& state)
{
    fixture->setDebleed (state.range (0) != 0);

    for (auto _ : state)
        fixture->exportWith (model::wavFormat, true, 0);

    reportRealTime (state);
}

void ourMp3 (benchmark::State& state)
{
    fixture->setDebleed (state.range (0) != 0);

    for (auto _ : state)
        fixture->exportWith (model::mp3Format, false, mp3Cbr320);

    reportRealTime (state);
}

void ffmpegWav (benchmark::State& state)
{
    const auto& f = *fixture;

    for (auto _ : state)
        f.runFfmpeg ({"-i",
                      f.stem (0),
                      "-i",
                      f.stem (1),
                      "-i",
                      f.stem (2),
                      "-i",
                      f.stem (3),
                      "-filter_complex",
                      "[0][1][2][3]amix=inputs=4:normalize=0[m]",
                      "-map",
                      "[m]",
                      "-c:a",
                      "pcm_s16le",
                      f.out ("ffmpeg_mix.wav"),
                      "-map",
                      "0",
                      "-c:a",
                      "pcm_s16le",
                      f.out ("ffmpeg_stem0.wav"),
                      "-map",
                      "1",
                      "-c:a",
                      "pcm_s16le",
                      f.out ("ffmpeg_stem1.wav"),
                      "-map",
                      "2",
                      "-c:a",
                      "pcm_s16le",
                      f.out ("ffmpeg_stem2.wav"),
                      "-map",
                      "3",
                      "-c:a",
                      "pcm_s16le",
                      f.out ("ffmpeg_stem3.wav")});

    reportRealTime (state);
}

void ffmpegMp3 (benchmark::State& state)
{
    const auto& f = *fixture;

    for (auto _ : state)
        f.encodeMixWithFfmpeg();

    reportRealTime (state);
}

double secondsOf (const std::function<void()>& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** The WAV export against the bare render plus ffmpeg writing the files, in alternating rounds. */
void printSummary()
{
    auto& f = *fixture;
    std::printf (
        "\nWAV export of mix + 4 stems against the render it needs plus ffmpeg writing the five files "
        "from memory\n(median of %d alternating rounds; goal: export <= 1.15 x (render + write))\n",
        bench::sized (3, 1));

    for (const bool debleed : {false, true})
    {
        f.setDebleed (debleed);
        f.exportWith (model::wavFormat, true, 0);
        f.keepExportInMemory();
        std::vector<double> exports, renders, writes;

        for (int round = 0; round < bench::sized (3, 1); ++round)
        {
            exports.push_back (secondsOf ([&] { f.exportWith (model::wavFormat, true, 0); }));
            renders.push_back (secondsOf ([&] { f.renderBare(); }));
            writes.push_back (secondsOf ([&] { f.writeFromMemory(); }));
        }

        const auto ours = median (exports), render = median (renders), write = median (writes);
        std::printf ("de-bleed %s: export %.3f s, bare render %.3f s, ffmpeg write %.3f s: "
                     "export / (render + write) = %.2f\n",
                     debleed ? "on      " : "bypassed", ours, render, write, ours / (render + write));
        f.memory.deleteRecursively();
    }

    std::printf ("\nMP3 320k of the mix: the export against ffmpeg mixing the four stems and encoding "
                 "(median of %d alternating rounds)\n",
                 bench::sized (3, 1));

    for (const bool debleed : {false, true})
    {
        f.setDebleed (debleed);
        std::vector<double> ours, theirs;

        for (int round = 0; round < bench::sized (3, 1); ++round)
        {
            ours.push_back (secondsOf ([&] { f.exportWith (model::mp3Format, false, mp3Cbr320); }));
            theirs.push_back (secondsOf ([&] { f.encodeMixWithFfmpeg(); }));
        }

        std::printf ("de-bleed %s: export %.3f s, ffmpeg %.3f s: export / ffmpeg = %.2f\n",
                     debleed ? "on      " : "bypassed", median (ours), median (theirs),
                     median (ours) / median (theirs));
    }
}
} // namespace

BENCHMARK (ourWav)
    ->Arg (0)
    ->Arg (1)
    ->ArgName ("debleed")
    ->Unit (benchmark::kMillisecond)
    ->Iterations (bench::iterations (3))
    ->UseRealTime();
BENCHMARK (ffmpegWav)->Unit (benchmark::kMillisecond)->Iterations (bench::iterations (3))->UseRealTime();
BENCHMARK (ourMp3)
    ->Arg (0)
    ->Arg (1)
    ->ArgName ("debleed")
    ->Unit (benchmark::kMillisecond)
    ->Iterations (bench::iterations (3))
    ->UseRealTime();
BENCHMARK (ffmpegMp3)->Unit (benchmark::kMillisecond)->Iterations (bench::iterations (3))->UseRealTime();

int main (int argc, char** argv)
{
    // The settings the player reads must not be the user's own.
    const auto home = juce::File::createTempFile ("kovra-bench-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    benchmark::Initialize (&argc, argv);
    std::printf (
        "ourWav: the exporter's de-bleed of the four stems, their mix, and five 16-bit WAV files\n"
        "ffmpegWav: ffmpeg mixing the four stem files with amix and writing the mix and the stems to WAV\n"
        "ourMp3: the exporter's de-bleed, the mix, and the mix encoded with LAME at 320k\n"
        "ffmpegMp3: ffmpeg mixing the four stem files with amix and encoding with libmp3lame at 320k\n\n");

    useMeasuredPlans();

    {
        juce::ScopedJuceInitialiser_GUI juce;
        Fixture shared;
        fixture = &shared;
        benchmark::RunSpecifiedBenchmarks();
        printSummary();
        fixture = nullptr;
    }

    benchmark::Shutdown();
    home.deleteRecursively();
    return 0;
}
