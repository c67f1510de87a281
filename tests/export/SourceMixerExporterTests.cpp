/*
 * Exports small generated projects through SourceMixerExporter and checks what lands on disk:
 * samples, length, codec, leftovers and raised exceptions. A test first builds an ExportProject,
 * which supplies the mixer, the source and the output folder, and then an ExportCall, which sizes
 * its lists and names its files from that project. The test changes the call's fields and starts
 * it with run. Results are read back with readAll when samples matter, or probed and decoded with
 * ffmpeg when the codec does. Counting the entries of the output folder shows whether temporary or
 * partial files stayed behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "export/ExportFormats.h"
#include "export/NiStemTool.h"
#include "export/SourceMixerExporter.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/session/PrivateTempFolder.h"
#include "foundation/tree/Identifiers.h"
#include "support/EnumPrinters.h"
#include "support/export/ExportProject.h"

using export_test::ExportProject;
using Outcome = model::SourceMixerExporter::Outcome;

namespace
{
/** One call of exportFiles, with every stem chosen and in the mix unless changed. */
struct ExportCall
{
    // The project must already have its final number of stems, because the lists are sized here
    // and the exporter rejects lists that do not match the stems. The format's extension goes into
    // both the mix and the stem names, so a WAV and an MP3 call on one project do not overwrite
    // each other.
    ExportCall (const ExportProject& project, int formatIndex)
        : format (formatIndex), stemSelected ((size_t)project.numStems, true),
          stemActive ((size_t)project.numStems, true),
          stemFiles (project.stemFilesFor (model::exportFormatExtensions[(size_t)formatIndex]))
    {
        mix.file =
            project.output.getChildFile ("song_mix" + model::exportFormatExtensions[(size_t)formatIndex]);
        mix.selected = true;
    }

    // Makes a new exporter each time, so progress and a cancel request do not carry over from an
    // earlier run. The exporter stays in the call afterwards, which lets a test read its progress
    // even when the export wrote nothing.
    Outcome run (ExportProject& project)
    {
        exporter = model::SourceMixerExporter::createFor (*project.player.getMixer());

        // Comes before exportFiles on purpose: it proves that starting an export does not clear a
        // cancel request made earlier.
        if (cancelFirst)
            exporter->cancel();

        // An empty path leaves the exporter's own choice of tool in place, so only a test that
        // needs a different tool sets one.
        if (toolFile != juce::File())
            exporter->setNiStemTool (toolFile);

        // The two flag lists and the file list can come back changed: for the NI stem format the
        // exporter rewrites them, and a test below reads the new contents from these same fields.
        return exporter->exportFiles (format, mix, stemSelected, stemActive, stemFiles, sampleRate, bitDepth,
                                      metadata, qualityIndex, rangeBegin, rangeEnd, masterGain);
    }

    int format;
    model::ExportMixTarget mix;
    std::vector<bool> stemSelected;
    std::vector<bool> stemActive;
    std::vector<juce::File> stemFiles;
    double sampleRate = ExportProject::rate;
    int bitDepth = 24;
    juce::StringPairArray metadata;
    int qualityIndex = 0;
    // With both ends at -1 the range is empty, which the exporter takes as the whole track.
    double rangeBegin = -1.0;
    double rangeEnd = -1.0;
    float masterGain = 1.0f;
    bool cancelFirst = false;
    juce::File toolFile;
    std::unique_ptr<model::SourceMixerExporter> exporter;
};

// Returns the largest absolute difference between a and b times bGain, with b read bOffset samples
// later. The size of a sets the loops, so b needs at least as many channels and at least bOffset
// more samples. With bOffset 4410, sample 0 of a is compared with sample 4410 of b. One bad sample
// is enough to raise the result, where an average would hide it.
float worstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int bOffset = 0,
                       float bGain = 1.0f)
{
    float worst = 0.0f;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (c, i) - bGain * b.getSample (c, i + bOffset)));

    return worst;
}

// Adds the files sample by sample without scaling. The list must not be empty, and the first file
// sets the channels and length of the sum, so the others must be at least that large.
juce::AudioBuffer<float> sumOf (const std::vector<juce::File>& files)
{
    auto sum = ExportProject::readAll (files.front());

    for (size_t i = 1; i < files.size(); ++i)
    {
        const auto next = ExportProject::readAll (files[i]);

        for (int c = 0; c < sum.getNumChannels(); ++c)
            sum.addFrom (c, 0, next, c, 0, sum.getNumSamples());
    }

    return sum;
}

// Absolute limit per sample at full scale 1.0. One 24-bit step is 1/8388608, about 1.2e-7, so
// rounding in the files, even summed over four stems, stays far below it, while a shift by one
// sample or a wrong gain on these signals goes well above it.
constexpr float tolerance = 2.0e-4f;
} // namespace

TEST (SourceMixerExporter, MixOfAllStemsIsTheOriginalSampleForSampleAndTheStemsAddUpToIt)
{
    ExportProject project;
    ExportCall call (project, model::wavFormat);

    ASSERT_EQ (call.run (project), Outcome::written);
    EXPECT_DOUBLE_EQ (call.exporter->getProgress(), 1.0);

    const auto original = ExportProject::readAll (*project.original.file);
    const auto mix = ExportProject::readAll (call.mix.file);

    // Length and channels are asserted before the samples, because worstDifference would otherwise
    // read past the end of the original if the mix were longer.
    ASSERT_EQ (mix.getNumSamples(), project.length);
    ASSERT_EQ (mix.getNumChannels(), 2);
    // Aligned from the first sample to the last: no delay, nothing lost at the end.
    EXPECT_LT (worstDifference (mix, original), tolerance);
    // The stems are rendered at unity gain here, so their plain sum must give back the source just
    // as the mix does.
    EXPECT_LT (worstDifference (sumOf (call.stemFiles), original), tolerance);

    // Only the exported files are left: no temporary file beside them.
    EXPECT_EQ (project.output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 5);
}

TEST (SourceMixerExporter, RangeRendersOnlyThatPartAndAnEmptyRangeTheWholeTrack)
{
    struct Case
    {
        double begin, end;
        int expectedStart, expectedLength;
    };

    // Times are in seconds at 44100 Hz: 0.1 starts at sample 4410, and 0.3 - 0.1 = 0.2 s gives
    // 8820 samples. The last row has its end before its begin, which counts as empty and gives all
    // 22050 samples from 0, not an error.
    const Case cases[] = {
        {0.1, 0.3, 4410, 8820},
        {-1.0, -1.0, 0, 22050},
        {0.3, 0.1, 0, 22050},
    };

    for (const auto& c : cases)
    {
        ExportProject project;
        ExportCall call (project, model::wavFormat);
        // Turns off the stem files but leaves the stems active, so the mix must still match the
        // full original. Selection decides which files are written, activity decides what is heard
        // in the mix.
        std::fill (call.stemSelected.begin(), call.stemSelected.end(), false);
        call.rangeBegin = c.begin;
        call.rangeEnd = c.end;
        ASSERT_EQ (call.run (project), Outcome::written);

        const auto original = ExportProject::readAll (*project.original.file);
        const auto mix = ExportProject::readAll (call.mix.file);
        ASSERT_EQ (mix.getNumSamples(), c.expectedLength) << c.begin << " " << c.end;
        // The offset lines up the first exported sample with the range start in the original; a
        // render that began elsewhere would fail here even if its length were right.
        EXPECT_LT (worstDifference (mix, original, c.expectedStart), tolerance) << c.begin << " " << c.end;
        EXPECT_FALSE (call.stemFiles[0].exists());
    }
}

TEST (SourceMixerExporter, GainsScaleTheStemsAndOnlyActiveStemsReachTheMix)
{
    // A second project keeps its default gains and serves as the yardstick, so the gain edits
    // below cannot reach the files they are compared with.
    ExportProject reference;
    ExportCall unity (reference, model::wavFormat);
    ASSERT_EQ (unity.run (reference), Outcome::written);

    ExportProject project;
    project.stemNode (0).setProperty (ids::gain, 0.5, nullptr);
    project.stemNode (1).setProperty (ids::gain, 0.0, nullptr);
    ExportCall call (project, model::wavFormat);
    call.masterGain = 0.5f;
    // Stems 1 and 3 are left out of the mix, yet their files are still requested, because
    // stemSelected stays true for all four.
    call.stemActive = {true, false, true, false};
    ASSERT_EQ (call.run (project), Outcome::written);

    const auto stem = [] (const ExportCall& c, int i)
    { return ExportProject::readAll (c.stemFiles[(size_t)i]); };
    // Stem gain and master gain multiply: 0.5 * 0.5 = 0.25 for stem 0, while stem 2 has only the
    // master's 0.5. Master gain therefore applies to stem files too, not just to the mix.
    EXPECT_LT (worstDifference (stem (call, 0), stem (unity, 0), 0, 0.25f), tolerance);
    // Exactly zero, without a tolerance: a gain of 0 has to give true silence and not merely a
    // faint remainder.
    EXPECT_EQ (stem (call, 1).getMagnitude (0, project.length), 0.0f);
    EXPECT_LT (worstDifference (stem (call, 2), stem (unity, 2), 0, 0.5f), tolerance);

    // The mix holds stems 0 and 2 only; stem files ignore the mix flags.
    auto expectedMix = stem (call, 0);

    // The stem files already carry the master gain, so they are added as they are; scaling the sum
    // again would count it twice.
    for (int c = 0; c < 2; ++c)
        expectedMix.addFrom (c, 0, stem (call, 2), c, 0, project.length);

    EXPECT_LT (worstDifference (ExportProject::readAll (call.mix.file), expectedMix), tolerance);
    // Stem 3 is inactive but its file must hold sound, so a clear level is required here and not
    // just an existing file.
    EXPECT_GT (stem (call, 3).getMagnitude (0, project.length), 0.05f);
}

TEST (SourceMixerExporter, MonoSourceGivesMonoFilesAndOtherRatesChangeTheLength)
{
    ExportProject project (2, 1);
    ExportCall call (project, model::wavFormat);
    call.sampleRate = 48000.0;
    ASSERT_EQ (call.run (project), Outcome::written);

    const auto mix = ExportProject::readAll (call.mix.file);
    EXPECT_EQ (mix.getNumChannels(), 1);
    // 22050 / 0.91875 comes to 24000 samples. The division is written as source rate over target
    // rate and then truncated; an equivalent formula in another order could round to a
    // neighbouring integer.
    EXPECT_EQ (mix.getNumSamples(), (int)(22050 / (44100.0 / 48000.0)));

    // Converted, not shifted: the 440 Hz + 1100 Hz sum read at the new rate.
    float worst = 0.0f;

    // Leaves out 100 samples at each end, where a rate converter lacks neighbours on one side and
    // may differ from the ideal sine.
    for (int k = 100; k < mix.getNumSamples() - 100; ++k)
    {
        // Maps an output sample back to its place in the source: k = 480 is 10 ms at 48000 Hz and
        // so lands on source sample 441. The expected value is computed from the sine itself,
        // which avoids testing one converter against another.
        const auto position = k * 44100.0 / 48000.0;
        const auto expected = [&] (int stem)
        {
            return 0.15 * std::sin (juce::MathConstants<double>::twoPi * (stem == 0 ? 440.0 : 1100.0) *
                                    position / 44100.0);
        };
        worst = juce::jmax (worst, std::abs (mix.getSample (0, k) - (float)(expected (0) + expected (1))));
    }

    EXPECT_LT (worst, 1.0e-3f);
}

TEST (SourceMixerExporter, NothingChosenWritesNothing)
{
    ExportProject project;

    for (const auto format : {model::wavFormat, model::niStemFormat})
    {
        ExportCall call (project, format);
        call.mix.selected = false;

        // A WAV export has nothing to do only when both the mix and the stems are off. For the NI
        // stem format the stems stay selected here: its single result is the mix file, so leaving
        // that out is enough.
        if (format == model::wavFormat)
            std::fill (call.stemSelected.begin(), call.stemSelected.end(), false);

        EXPECT_EQ (call.run (project), Outcome::nothingToWrite);
        // Progress must stay at 0, since finishing at 1.0 would look like a completed export.
        EXPECT_EQ (call.exporter->getProgress(), 0.0);
    }

    EXPECT_EQ (project.output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (SourceMixerExporter, CancelLeavesNoFileAndKeepsAnEarlierOne)
{
    // Long enough to be cancelled half-way from another thread.
    ExportProject project (4, 2, 44100 * 20);
    ExportCall call (project, model::wavFormat);
    // An earlier file already sits at the target path. It must survive the cancel unchanged, so
    // the exporter may not open or delete the target before the new file is complete.
    call.mix.file.replaceWithText ("the user's own file");

    // Does by hand what run does, because the cancelling thread needs the exporter's pointer
    // before exportFiles blocks this thread.
    call.exporter = model::SourceMixerExporter::createFor (*project.player.getMixer());
    auto* exporter = call.exporter.get();
    std::atomic<bool> done{false};

    std::thread canceller (
        [&]
        {
            // Waits until a fifth of the work is done, so the cancel hits a render in progress.
            // The done flag ends the wait if the export returns before reaching that point;
            // without it the join below could hang.
            while (! done && exporter->getProgress() < 0.2)
                std::this_thread::yield();

            exporter->cancel();
        });

    const auto outcome =
        exporter->exportFiles (call.format, call.mix, call.stemSelected, call.stemActive, call.stemFiles,
                               call.sampleRate, call.bitDepth, {}, 0, -1.0, -1.0, 1.0f);
    // Set before the join, and the join comes before the checks: a std::thread that is still
    // joinable when destroyed ends the whole program.
    done = true;
    canceller.join();

    EXPECT_EQ (outcome, Outcome::cancelled);
    // Shows that the render stopped early and did not run to its end before reporting the cancel.
    EXPECT_LT (exporter->getProgress(), 0.9);
    EXPECT_EQ (call.mix.file.loadFileAsString(), "the user's own file");
    EXPECT_EQ (project.output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A cancel that comes before the run is not lost either.
    ExportCall early (project, model::wavFormat);
    early.cancelFirst = true;
    EXPECT_EQ (early.run (project), Outcome::cancelled);
    EXPECT_EQ (project.output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (SourceMixerExporter, FailuresRaiseTheirExceptionsAndLeaveNoFile)
{
    // One way to make an export fail: setUp spoils an otherwise good call, and expected checks the
    // type and details of what was raised. Names that begin with "full disk" also switch on the
    // file size limit in the loop below, so that prefix is more than a label.
    struct Case
    {
        const char* name;
        std::function<void (ExportProject&, ExportCall&)> setUp;
        std::function<bool (const std::exception&)> expected;
    };

    const Case cases[] = {
        {"missing folder",
         [] (ExportProject& p, ExportCall& c) { c.mix.file = p.output.getChildFile ("gone/song_mix.wav"); },
         [] (const std::exception& e)
         {
             // Code 0 stands for the missing folder and code 3 for the failed write further down,
             // so the code tells the two FileSystem failures apart. The message must end with the
             // folder that is absent, not with the file name.
             const auto* f = dynamic_cast<const exception::FileSystem*> (&e);
             return f != nullptr && f->getCode() == 0 && juce::String (e.what()).endsWith ("gone");
         }},
        {"no writer for the bit depth", [] (ExportProject&, ExportCall& c) { c.bitDepth = 12; },
         [] (const std::exception& e)
         {
             const auto* f = dynamic_cast<const exception::ExportWriterCreation*> (&e);
             return f != nullptr && f->getParameterSummary().startsWith ("Wav 44100 Chan2 bps12");
         }},
        {"lists not matching the stems", [] (ExportProject&, ExportCall& c) { c.stemActive.pop_back(); },
         [] (const std::exception& e)
         { return dynamic_cast<const exception::ExportFileError*> (&e) != nullptr; }},
        {"full disk, WAV", [] (ExportProject&, ExportCall&) {},
         [] (const std::exception& e)
         {
             const auto* f = dynamic_cast<const exception::FileSystem*> (&e);
             return f != nullptr && f->getCode() == 3;
         }},
        {"full disk, MP3",
         [] (ExportProject&, ExportCall& c)
         {
             // The format is changed after the call was built, so the mix name needs its new
             // extension by hand. The stem names keep theirs, which does not matter as no stem is
             // selected.
             c.format = model::mp3Format;
             c.mix.file = c.mix.file.withFileExtension ("mp3");
             c.qualityIndex = 23;
         },
         [] (const std::exception& e)
         { return dynamic_cast<const exception::ExportMP3Codec*> (&e) != nullptr; }},
    };

    for (const auto& c : cases)
    {
        ExportProject project (4, 2, 44100 * 2);
        ExportCall call (project, model::wavFormat);
        // Leaves the mix as the only target, so each failure comes from one known file.
        std::fill (call.stemSelected.begin(), call.stemSelected.end(), false);
        c.setUp (project, call);

        std::unique_ptr<export_test::ScopedFileSizeLimit> limit;

        // Made after the project, so the limit cannot stop the source files from being written.
        // Two seconds of 24-bit stereo take 88200 * 2 * 3 = 529200 bytes, far beyond 50000, so the
        // WAV write fails part of the way through.
        if (juce::String (c.name).startsWith ("full disk"))
            limit = std::make_unique<export_test::ScopedFileSizeLimit> (50000);

        try
        {
            call.run (project);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": nothing raised";
        }
        catch (const std::exception& failure)
        {
            EXPECT_TRUE (c.expected (failure)) << c.name << ": " << failure.what();
        }

        // Lifts the limit before the folder is counted and before the next round builds its
        // project.
        limit.reset();
        EXPECT_EQ (project.output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << c.name;
    }
}

TEST (SourceMixerExporter, OnlyMonoAndStereoSourcesAreExported)
{
    // Three channels is the smallest count above stereo, so this sits right on the border of what
    // is accepted.
    ExportProject project (2, 3);
    ExportCall call (project, model::wavFormat);

    try
    {
        call.run (project);
        FAIL() << "nothing raised";
    }
    catch (const exception::KovraException& failure)
    {
        EXPECT_STREQ (failure.what(), "only support mono/stereo");
    }

    EXPECT_EQ (project.output.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

namespace
{
// One row of the format test. The codec is the name ffprobe must report, and length says how
// strictly the duration can be checked, since lossy formats do not decode to the exact sample
// count.
struct FormatCase
{
    int format;
    int qualityIndex;
    double sampleRate;
    const char* codec;
    enum
    {
        decodedExactly,
        declaredExactly, // ffmpeg's Vorbis decoder drops a few samples: the stream's own length counts
        atLeast          // MP3 adds the encoder's delay and pads the last frame, but loses nothing
    } length;
};

// Found by GoogleTest through its name and argument type; without it a failing case would be
// printed as raw bytes.
void PrintTo (const FormatCase& c, std::ostream* out)
{
    *out << c.codec << " at " << c.sampleRate << " Hz, quality " << c.qualityIndex;
}

// Builds names such as mp3_44100_q23. GoogleTest accepts only letters, digits and underscores and
// wants each name once, so the rate is cut to an integer to avoid a decimal point, and rows that
// share a codec must differ in rate or quality.
std::string formatCaseName (const ::testing::TestParamInfo<FormatCase>& info)
{
    return std::string (info.param.codec) + "_" + std::to_string ((int)info.param.sampleRate) + "_q" +
           std::to_string (info.param.qualityIndex);
}

class SourceMixerExporterFormat : public ::testing::TestWithParam<FormatCase>
{
};
} // namespace

TEST_P (SourceMixerExporterFormat, WritesItsCodecChannelsRateAndLength)
{
    const auto& c = GetParam();
    ExportProject project (2);
    ExportCall call (project, c.format);
    // One stem on and one off, so both a mix and a stem file go through the encoder; the loop
    // below checks these two files.
    call.stemSelected = {true, false};
    call.qualityIndex = c.qualityIndex;
    call.sampleRate = c.sampleRate;
    ASSERT_EQ (call.run (project), Outcome::written);

    // The project has 22050 samples, so 44100 Hz expects 22050 and 48000 Hz expects 24000.
    const auto expectedLength = (int)(project.length / (ExportProject::rate / c.sampleRate));

    for (const auto& file : {call.mix.file, call.stemFiles[0]})
    {
        const auto stream = export_test::probe (file)["streams"][0];
        EXPECT_EQ (stream["codec_name"].toString(), c.codec) << file.getFileName();
        EXPECT_EQ ((int)stream["channels"], 2) << file.getFileName();
        EXPECT_EQ (stream["sample_rate"].toString().getIntValue(), (int)c.sampleRate) << file.getFileName();

        // The decoder returns interleaved stereo, so half the number of values is the number of
        // frames.
        const auto decoded = (int)export_test::decodeWithFfmpeg (file, project.scratch.get()).size() / 2;

        if (c.length == FormatCase::decodedExactly)
            EXPECT_EQ (decoded, expectedLength) << file.getFileName();
        else if (c.length == FormatCase::declaredExactly)
            EXPECT_EQ (stream["duration_ts"].toString().getIntValue(), expectedLength) << file.getFileName();
        else
            EXPECT_TRUE (decoded >= expectedLength && decoded < expectedLength + 3 * 1152)
                << file.getFileName() << " " << decoded;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Formats, SourceMixerExporterFormat,
    ::testing::Values (FormatCase{model::wavFormat, 0, 44100.0, "pcm_s24le", FormatCase::decodedExactly},
                       FormatCase{model::aiffFormat, 0, 48000.0, "pcm_s24be", FormatCase::decodedExactly},
                       FormatCase{model::flacFormat, 5, 44100.0, "flac", FormatCase::decodedExactly},
                       FormatCase{model::oggFormat, 5, 44100.0, "vorbis", FormatCase::declaredExactly},
                       FormatCase{model::mp3Format, 23, 44100.0, "mp3", FormatCase::atLeast},
                       FormatCase{model::mp3Format, 2, 48000.0, "mp3", FormatCase::atLeast}),
    formatCaseName);

namespace
{
/** The root of the mean square difference of two interleaved stereo signals, the second moved by lag frames,
    relative to the first's level. */
double relativeDifference (const std::vector<float>& a, const std::vector<float>& b, int lag)
{
    double difference = 0.0, level = 0.0;
    const auto frames = (int)std::min (a.size(), b.size()) / 2;

    // Starts at -lag for negative lags so that i + lag never drops below 0, and stops where either
    // signal ends. Only the overlap counts, in the difference as well as in the level.
    for (int i = std::max (0, -lag); i < frames && i + lag < frames; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const auto x = (double)a[(size_t)(2 * i + c)];
            difference += std::pow (x - (double)b[(size_t)(2 * (i + lag) + c)], 2.0);
            level += x * x;
        }

    // A silent or empty first signal has no level to divide by; 1.0 then reads as no match, so
    // missing audio cannot pass as a perfect one.
    return level > 0.0 ? std::sqrt (difference / level) : 1.0;
}
} // namespace

TEST (SourceMixerExporter, Mp3ExportsLineUpWithTheWavExportOfTheSameSelection)
{
    const struct
    {
        int qualityIndex;
        double sampleRate;
    } cases[] = {{23, 44100.0}, {2, 48000.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("quality " + juce::String (c.qualityIndex) + " at " + juce::String (c.sampleRate));
        ExportProject project (2, 2, 44100);

        const auto exportAs = [&] (int format)
        {
            // Returned by pointer so that the call, with the file names it chose, outlives the
            // lambda.
            auto call = std::make_unique<ExportCall> (project, format);
            call->qualityIndex = c.qualityIndex;
            call->sampleRate = c.sampleRate;
            // A range inside the track makes the start of the file differ from the start of the
            // source. Half a second gives 22050 frames at 44100 Hz and 24000 at 48000 Hz.
            call->rangeBegin = 0.25;
            call->rangeEnd = 0.75;
            // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile
            // in a lambda that returns one.
            EXPECT_EQ (call->run (project), Outcome::written);
            return call;
        };

        const auto wav = exportAs (model::wavFormat);
        const auto mp3 = exportAs (model::mp3Format);
        const std::vector<std::pair<juce::File, juce::File>> pairs{{wav->mix.file, mp3->mix.file},
                                                                   {wav->stemFiles[0], mp3->stemFiles[0]},
                                                                   {wav->stemFiles[1], mp3->stemFiles[1]}};

        for (const auto& [wavFile, mp3File] : pairs)
        {
            SCOPED_TRACE (mp3File.getFileName());
            const auto reference = export_test::decodeWithFfmpeg (wavFile, project.scratch.get());
            const auto decoded = export_test::decodeWithFfmpeg (mp3File, project.scratch.get());
            ASSERT_FALSE (reference.empty());
            // Much stricter than the frame allowance in the format test: ffmpeg has to trim the
            // encoder's delay and padding, which it can do only if the file declares them.
            EXPECT_NEAR ((double)decoded.size() / 2, (double)reference.size() / 2, 2.0)
                << "not the selection's length";

            // Sample-exact: one sample off already leaves a large difference at these frequencies.
            auto bestLag = 0;

            // Tries eight frames in both directions. The strict comparison starts from lag 0, so a
            // tie keeps 0 and does not report a shift that is not there.
            for (int lag = -8; lag <= 8; ++lag)
                if (relativeDifference (reference, decoded, lag) <
                    relativeDifference (reference, decoded, bestLag))
                    bestLag = lag;

            EXPECT_LE (std::abs (bestLag), 2);
            // A limit that shows up small shifts: for a 1100 Hz tone at 44100 Hz, one frame is
            // about 0.157 radians, which leaves a relative difference near 0.16.
            EXPECT_LT (relativeDifference (reference, decoded, 0), 0.1)
                << "the MP3 does not line up with the WAV";

            // A plain MP3 to the framework's reader, which keeps the encoder's delay but reads every frame.
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (mp3File));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->numChannels, 2u);
            EXPECT_EQ (reader->sampleRate, c.sampleRate);
            EXPECT_GE (reader->lengthInSamples, (juce::int64)reference.size() / 2);
        }
    }
}

TEST (SourceMixerExporter, NiStemOfTwoStemsIsAssembledAndLeavesOnlyTheStemFile)
{
    ExportProject project (2);
    ExportCall call (project, model::niStemFormat);
    // These flags contradict the export on purpose: the NI stem format needs each part, so the
    // exporter has to override them, which the checks below confirm.
    call.stemSelected = {false, false};
    call.stemActive = {false, true};
    ASSERT_EQ (call.run (project), Outcome::written);

    // The tool got the two stems and the silent part twice; all of them are gone again.
    ASSERT_EQ (call.stemFiles.size(), 4u);
    EXPECT_EQ (call.stemFiles[0].getFileName(), "song_stem0.temp.wav");
    EXPECT_EQ (call.stemFiles[1].getFileName(), "song_stem1.temp.wav");
    EXPECT_EQ (call.stemFiles[2].getFileName(), "empty.temp.wav");
    // Two stems fill only two of the four part slots, so one silent file is named twice and no
    // second copy is written.
    EXPECT_EQ (call.stemFiles[3], call.stemFiles[2]);
    EXPECT_EQ (call.stemSelected, (std::vector<bool>{true, true}));
    EXPECT_EQ (call.stemActive, (std::vector<bool>{true, true}));
    EXPECT_EQ (project.output.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
    EXPECT_TRUE (call.mix.file.existsAsFile());
    // The tool's JSON input lives in the private temporary folder, not beside the export, so it
    // needs a check of its own.
    EXPECT_EQ (
        session::getPrivateTempFolder().findChildFiles (juce::File::findFiles, false, "temp_*.json").size(),
        0);

    const auto streams = export_test::probe (call.mix.file)["streams"];
    // Five streams: the mix first, then the four parts. Only the mix carries the default flag, so
    // an ordinary player picks it and not a single stem.
    ASSERT_EQ (streams.size(), 5);

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (streams[i]["codec_name"].toString(), "aac");
        EXPECT_EQ ((int)streams[i]["disposition"]["default"], i == 0 ? 1 : 0);
    }

    // Reads the metadata from its nested place in the MP4 file and compares the full text, so a
    // box that is present but cut short fails too.
    const auto stemBox = export_test::findMp4Box (call.mix.file, {"moov", "udta", "stem"});
    EXPECT_EQ (stemBox.toString(), model::NiStemTool::getMetadataText());
}

TEST (SourceMixerExporter, NiStemWithoutTheToolRaisesItsPathAndKeepsTheParts)
{
    ExportProject project (4);
    ExportCall call (project, model::niStemFormat);
    // A path at which no tool was put, so the export gets as far as rendering its parts and then
    // fails when it needs the tool.
    call.toolFile = (project.scratch / "ni-stem").getChildFile ("ni-stem");

    try
    {
        call.run (project);
        FAIL() << "nothing raised";
    }
    catch (const exception::ExportNistemAppMissing& failure)
    {
        EXPECT_EQ (juce::String (failure.what()), call.toolFile.getFullPathName());
    }

    EXPECT_FALSE (call.mix.file.exists());
    // Unlike the other failures, this one keeps the rendered temporary WAV files. The last part is
    // also checked for its full length, which shows that rendering had finished before the tool
    // was missed.
    EXPECT_TRUE (project.output.getChildFile ("song_mix.temp.wav").existsAsFile());
    EXPECT_EQ (ExportProject::readAll (call.stemFiles[3]).getNumSamples(), project.length);
}
