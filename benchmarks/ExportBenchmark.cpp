// Exports three minutes of a four-stem stereo project to WAV (mix and stems) and to MP3 at
// 320 kbit/s (mix), with de-bleed bypassed and with it on, and has ffmpeg do the same work
// in the same run: the four stems mixed with amix and written with the stems to WAV, and
// the mix encoded with libmp3lame at 320k. Times are wall-clock; the ratios are the goals.

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include "audio/TransportPlayer.h"
#include "export/ExportFormats.h"
#include "export/SourceMixerExporter.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"
#include "model/OriginalTrack.h"
#include "model/Separation.h"

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int seconds = 180;
constexpr int numStems = 4;

/** The project, its files and the player, made once for every benchmark. */
struct Fixture
{
    Fixture()
    {
        settings::setUpStorage (*holder);
        folder = juce::File::createTempFile ("kovra-bench-export");
        folder.getChildFile ("stems").createDirectory();
        output = folder.getChildFile ("out");
        output.createDirectory();
        writeFiles();

        project = KovraValueTree::createChild (ids::project.toString(),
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
    juce::SharedResourcePointer<juce::ApplicationCommandManager> commandManager;
    juce::File folder, output;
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
        f.runFfmpeg ({"-i", f.folder.getChildFile ("song.wav").getFullPathName(), "-c:a", "libmp3lame",
                      "-b:a", "320k", f.out ("ffmpeg_mix.mp3")});

    reportRealTime (state);
}
} // namespace

BENCHMARK (ourWav)
    ->Arg (0)
    ->Arg (1)
    ->ArgName ("debleed")
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3)
    ->UseRealTime();
BENCHMARK (ffmpegWav)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (ourMp3)
    ->Arg (0)
    ->Arg (1)
    ->ArgName ("debleed")
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3)
    ->UseRealTime();
BENCHMARK (ffmpegMp3)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

int main (int argc, char** argv)
{
    // The settings the player reads must not be the user's own.
    const auto home = juce::File::createTempFile ("kovra-bench-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    benchmark::Initialize (&argc, argv);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        Fixture shared;
        fixture = &shared;
        benchmark::RunSpecifiedBenchmarks();
        fixture = nullptr;
    }

    benchmark::Shutdown();
    home.deleteRecursively();
    return 0;
}
