/*
 * Exports a fixture project in each format and checks the files that come out, then tries the NI
 * Stem tool, the writers and the MP3 encoder on their own. The fixture (project, playback sources,
 * mixer and expected audio properties) is built once on the message thread and shared by the
 * sub-tests, while setUp supplies a new exporter and tearDown drops it. Sub-tests write into one
 * scratch folder under names made from the format and stem, so the order of the sub-tests and the
 * removal of their files matter. Failures the sub-tests know become failed checks; other
 * exceptions end the run after the fixture is released.
 */
#include "selfcheck/Test_SourceMixerExporter.h"

#include "audio/SourceMixer.h"
#include "export/ExportFileWriter.h"
#include "export/ExportFormats.h"
#include "export/Mp3Encoder.h"
#include "export/NiStemTool.h"
#include "export/SourceMixerExporter.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/sources/ProjectSources.h"
#include "foundation/tree/Identifiers.h"
#include "model/Project.h"
#include "model/StemType.h"
#include "model/TrackFile.h"
#include "selfcheck/MessageThreadCall.h"
#include "selfcheck/TestCategories.h"
#include "selfcheck/TestFolders.h"

#include <iterator>

using tests::AudioFileChecks;

namespace
{
const char* const testName = "SourceMixerExporter";
const char* const outputFolderName = "export_audio_formats";
const char* const outputPrefix = "test_";
const char* const mixName = "mix";

constexpr double fixtureSampleRate = 44100.0;
constexpr int fixtureBitsPerSample = 16;
constexpr int fixtureQualityIndex = 1;
constexpr int writerBufferSize = 32768;

/** The stem types of the fixture's separation, in its order: vocals, drums, bass, other. */
constexpr int stemTypes[] = {0, 1, 2, 4};

/** The quality option each format is exported with. */
constexpr int flacQualityIndex = 5;
constexpr int mp3QualityIndex = 23;
constexpr int oggQualityIndex = 9;

constexpr AudioFileChecks::Which allChecks{true, true};
// Ogg and MP3 are lossy and keep no fixed sample bit depth, so the fixture's 16 bits are not
// something to compare their files with.
constexpr AudioFileChecks::Which withoutBits{false, true};
constexpr AudioFileChecks::Which mp3Checks{false, false};

/** Registers the test with the framework's unit tests during static initialisation. */
Test_SourceMixerExporter registeredTest;
} // namespace

/** Lets a program link the self-test in: nothing else refers to it, and a linker takes from a
    library only what something refers to. */
extern "C" void kovraLinkSelfChecks() {}

Test_SourceMixerExporter::Test_SourceMixerExporter()
    : SubTest (testName, tests::audioSourceCategory, numSubTests)
{
}

Test_SourceMixerExporter::~Test_SourceMixerExporter()
{
    // A run has let everything go already; this is for one that never ended.
    releaseFixture();
}

//==============================================================================
void Test_SourceMixerExporter::initialise()
{
    // Cleared first, so that a build that throws halfway leaves it false and runTest does not
    // start on a partial fixture, even if an earlier run had succeeded.
    fixtureReady = false;

    try
    {
        // The project is loaded on the message thread, as the program loads it.
        tests::MessageThreadCall::run ([this] { buildFixture(); });
        fixtureReady = true;
    }
    catch (const std::exception& failure)
    {
        failSetUp (juce::String::fromUTF8 (failure.what()));
    }
    catch (...)
    {
        failSetUp ("unknown failure");
    }
}

// The steps build on each other: the stem names must be there before getOutputFile is called, the
// project must be loaded before it fills the playback sources, and the mixer needs those sources
// before it can tell its total length. An exception from a step leaves the members set so far in
// place, for releaseFixture to clear.
void Test_SourceMixerExporter::buildFixture()
{
    outputFolder = tests::getTestTmpFolder().getChildFile (outputFolderName);

    // The output folder is emptied and rebuilt: only ever inside a marked scratch folder.
    if (! tests::isScratchPath (outputFolder))
        throw exception::FileSystem ("Not a self-check scratch folder : " + outputFolder.getFullPathName(),
                                     0);

    outputFolder.createDirectory();

    // The stem types' names, which only the message thread reads, name the output files.
    stemTypeNames = getStemTypeNames();

    // A damaged fixture is a failed set-up of its own, found before the project's load, which would
    // report it to a user the self-check does not have.
    for (const auto& stem : tests::getFixtureStemFiles())
        model::TrackFile::openReader (stem);

    // The tree the project is loaded into is kept as a member, so it lives as long as the project
    // does.
    root = juce::ValueTree (ids::root);
    project = std::make_unique<model::Project>();
    project->load (KovraValueTree::withIndexPrefix (KovraValueTree (root), 0), tests::getFixtureProjectFile(),
                   0);

    playbackSources = std::make_unique<model::ProjectSources>();
    project->getPlaybackSources (*playbackSources);

    mixer = std::make_unique<model::SourceMixer>();
    mixer->setSources (*playbackSources);

    formatIndex = model::wavFormat;
    // The mix and stem files named here are the shared wav outputs. tearDown deletes them by these
    // names, so a sub-test that writes to them need not clean up.
    mixTarget = {getOutputFile (model::wavFormat, true, 0), true};
    stemsToWrite.assign (std::size (stemTypes), true);
    stemsInMix.assign (std::size (stemTypes), true);
    // The instance can be initialised more than once; without this the list would grow to eight
    // files and no longer match the four flags in stemsToWrite and stemsInMix.
    stemFiles.clear();

    for (const auto type : stemTypes)
        stemFiles.push_back (getOutputFile (model::wavFormat, false, type));

    channelCount = getOriginalChannelCount();
    sampleRate = fixtureSampleRate;
    bitsPerSample = fixtureBitsPerSample;
    totalLength = mixer->getTotalLength();
    metadata = project->getMetadata();
    qualityIndex = fixtureQualityIndex;
    rangeStart = 0.0;
    // The range is in seconds and spans the whole mix: 441000 samples at 44100 Hz would end at
    // 10.0. An export of this range should therefore be as long as totalLength, which checkFile
    // expects.
    rangeEnd = (double)totalLength / fixtureSampleRate;
    masterGain = 1.0f;
}

// The sources hold their readers by weak reference, so the reader must be locked before use and
// may already be gone. An empty list or an expired reader gives 0 channels.
int Test_SourceMixerExporter::getOriginalChannelCount() const
{
    // The mixer's original source reads through the first of the project's readers.
    const auto reader = playbackSources->readers.empty() ? nullptr : playbackSources->readers.front().lock();
    return reader != nullptr ? (int)reader->numChannels : 0;
}

void Test_SourceMixerExporter::shutdown()
{
    try
    {
        // The project goes on the message thread, where the program lets projects go.
        tests::MessageThreadCall::run ([this] { releaseFixture(); });
    }
    catch (const std::exception&)
    {
        // The program is quitting; the destructor lets go of what is left.
    }
}

// Called from shutdown and again from the destructor; resetting an empty pointer does nothing, so
// a repeated call is harmless.
void Test_SourceMixerExporter::releaseFixture()
{
    // The mixer reads through the project's readers: it goes first, as in a run.
    exporter.reset();
    mixer.reset();
    playbackSources.reset();
    project.reset();
    // The tree goes last, after the project that was loaded into it.
    root = juce::ValueTree();
}

void Test_SourceMixerExporter::setUp()
{
    // Made and let go holding the message-manager lock, as the export job does.
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    // The lock is given the current thread, so the wait for it ends when that thread is asked to
    // exit. No exporter is made without the lock.
    if (! lock.lockWasGained())
        throw exception::KovraException ("the self-check was stopped");

    // A new exporter starts with its progress at 0.0, which testProgress relies on. This one has
    // no sources; it stays in place if createFor throws below, so the sub-tests do not meet a null
    // pointer.
    exporter = std::make_unique<model::SourceMixerExporter>();

    // sourcesReady is still false before the first sub-test, which makes the createFor call itself
    // as the thing it tests.
    if (! sourcesReady || mixer == nullptr)
        return;

    try
    {
        exporter = model::SourceMixerExporter::createFor (*mixer);
    }
    catch (const std::exception&)
    {
        // The sub-test runs on the exporter without sources, and its checks tell.
    }
}

void Test_SourceMixerExporter::tearDown()
{
    {
        // The inner scope gives the lock back before the files are deleted, so the message thread
        // is not held up by disk work. If the lock is not gained, the exporter stays until the
        // next setUp or releaseFixture replaces or drops it.
        const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

        if (lock.lockWasGained())
            exporter.reset();
    }

    // These are the wav names of the fixture; sub-tests for other formats delete their own files,
    // whose extensions differ.
    deleteScratchFile (mixTarget.file);

    for (const auto& file : stemFiles)
        deleteScratchFile (file);
}

// Both conditions must hold: a path outside the scratch folder is left alone, and so is a
// directory or a name that was never written.
void Test_SourceMixerExporter::deleteScratchFile (const juce::File& file) const
{
    if (tests::isScratchPath (file) && file.existsAsFile())
        file.deleteFile();
}

// The stem type is ignored for a mix, so callers pass 0 there. If type 1 is named "Drums", the wav
// stem becomes "test_drums" plus the wav extension; a type with no name gives "test_" and the
// extension alone. The format indexes the extension table without a range check, so it must be a
// valid format number.
juce::File Test_SourceMixerExporter::getOutputFile (int format, bool isMix, int stemType) const
{
    const auto typeName = stemTypeNames.find (stemType);
    const auto fileStem =
        isMix ? juce::String (mixName)
              : (typeName != stemTypeNames.end() ? typeName->second : juce::String()).toLowerCase();
    return outputFolder.getChildFile (outputPrefix + fileStem +
                                      model::exportFormatExtensions[(size_t)format]);
}

//==============================================================================
void Test_SourceMixerExporter::runTest()
{
    // Without the fixture the mixer is null, and the first sub-test would dereference it. The
    // failure itself was already reported by initialise.
    if (! fixtureReady)
        return;

    // An exception the sub-tests do not expect ends the run; what it holds goes while the
    // framework that made it is still there, not at the end of the process.
    try
    {
        runSubTests();
    }
    catch (...)
    {
        shutdown();
        throw;
    }
}

// The 20 runSubTest calls here match numSubTests, the count given to the base class. Change both
// together: with one call removed, 19 results against 20 expected would make TestThread report a
// missing sub-test and fail the run.
void Test_SourceMixerExporter::runSubTests()
{
    runSubTest ("SetupSources : success", [this] { testSetupSources(); });
    // Set whether or not the first sub-test passed. From here on setUp tries to create an exporter
    // with sources for each sub-test.
    sourcesReady = true;

    // Removes the output folder and makes it again, so it has to finish before the exports that
    // write there.
    runSubTest ("Export format : export wav file parent directory does not exists",
                [this] { testMissingOutputFolder(); });
    runSubTest ("Export format : wav success",
                [this] { testExportFormat (model::wavFormat, fixtureQualityIndex, allChecks); });
    runSubTest ("Export format : aiff success",
                [this] { testExportFormat (model::aiffFormat, fixtureQualityIndex, allChecks); });
    runSubTest ("Export format : flac success",
                [this] { testExportFormat (model::flacFormat, flacQualityIndex, allChecks); });
    runSubTest ("Export format : mp3 success",
                [this] { testExportFormat (model::mp3Format, mp3QualityIndex, mp3Checks); });
    runSubTest ("Export format : ogg success",
                [this] { testExportFormat (model::oggFormat, oggQualityIndex, withoutBits); });
    runSubTest ("Export format : nistem success", [this] { testNiStemExport(); });
    runSubTest ("Export progress : begin and end values", [this] { testProgress(); });
    runSubTest ("Export NIStem : success", [this] { testNiStemTool(); });

    // These five only create a writer on an open stream, apart from the exporter and without
    // writing audio. The group after them writes audio and reads it back.
    runSubTest ("Export Create Audio Writer : wav success",
                [this] { testCreateWriter (model::wavFormat, getOutputFile (model::wavFormat, true, 0)); });
    runSubTest ("Export Create Audio Writer : aiff success",
                [this] { testCreateWriter (model::aiffFormat, getOutputFile (model::aiffFormat, true, 0)); });
    runSubTest ("Export Create Audio Writer : flac success",
                [this] { testCreateWriter (model::flacFormat, getOutputFile (model::flacFormat, true, 0)); });
    runSubTest ("Export Create Audio Writer : ogg success",
                [this] { testCreateWriter (model::oggFormat, getOutputFile (model::oggFormat, true, 0)); });
    runSubTest ("Export Create Audio Writer : nistem success", [this]
                { testCreateWriter (model::niStemFormat, getOutputFile (model::niStemFormat, true, 0)); });

    runSubTest ("Export Write to File : wav success", [this]
                { testWriteToFile (model::wavFormat, mixTarget.file, fixtureQualityIndex, allChecks); });
    runSubTest ("Export Write to File : aiff success",
                [this]
                {
                    testWriteToFile (model::aiffFormat, getOutputFile (model::aiffFormat, true, 0),
                                     fixtureQualityIndex, allChecks);
                });
    runSubTest ("Export Write to File : flac success",
                [this]
                {
                    testWriteToFile (model::flacFormat, getOutputFile (model::flacFormat, true, 0),
                                     flacQualityIndex, allChecks);
                });
    runSubTest ("Export Write to File : ogg success",
                [this]
                {
                    testWriteToFile (model::oggFormat, getOutputFile (model::oggFormat, true, 0),
                                     oggQualityIndex, withoutBits);
                });
    // MP3 has its own sub-test because it goes through Mp3Encoder and not through
    // ExportFileWriter.
    runSubTest ("Export Write to File MP3 : success", [this] { testWriteMp3(); });
}

//==============================================================================
Test_SourceMixerExporter::ExportSettings Test_SourceMixerExporter::getFixtureSettings() const
{
    return {formatIndex, mixTarget, stemFiles, qualityIndex};
}

// Builds settings that differ from the fixture's in format and quality only: one mix file and four
// stem files, in the order of stemTypes, each with the extension of the given format.
Test_SourceMixerExporter::ExportSettings Test_SourceMixerExporter::getFormatSettings (int format,
                                                                                      int quality) const
{
    ExportSettings settings{format, {getOutputFile (format, true, 0), true}, {}, quality};

    for (const auto type : stemTypes)
        settings.stemFiles.push_back (getOutputFile (format, false, type));

    return settings;
}

// Turns the export exceptions a sub-test can expect into a value it can compare. Other exceptions
// pass through and end the run in runTest. Handlers are tried from the top, so a type derived from
// another one listed here would have to stand above it.
Test_SourceMixerExporter::ExportFailure Test_SourceMixerExporter::exportFiles (const ExportSettings& settings)
{
    // The exporter may rewrite the lists it is given (NI Stem names its parts in them): it gets copies.
    auto mix = settings.mix;
    // Since only the copies can change, the caller can still look for the file names it asked for,
    // and the stem flags stay all true for the next export.
    auto files = settings.stemFiles;
    auto toWrite = stemsToWrite;
    auto inMix = stemsInMix;

    try
    {
        exporter->exportFiles (settings.format, mix, toWrite, inMix, files, sampleRate, bitsPerSample,
                               metadata, settings.qualityIndex, rangeStart, rangeEnd, masterGain);
    }
    catch (const exception::ExportFileError&)
    {
        return ExportFailure::fileError;
    }
    catch (const exception::ExportWriterCreation&)
    {
        return ExportFailure::writerCreation;
    }
    catch (const exception::ExportNistemAppMissing&)
    {
        return ExportFailure::niStemAppMissing;
    }
    catch (const exception::FileSystem&)
    {
        return ExportFailure::fileSystem;
    }
    catch (const exception::ExportNistemCall&)
    {
        return ExportFailure::niStemCall;
    }
    catch (const exception::ExportMP3Codec&)
    {
        return ExportFailure::mp3Codec;
    }

    return ExportFailure::none;
}

// Compares a written file with the properties of the fixture. That works because exports keep the
// fixture's sample rate and cover its whole length, so no property should change on the way.
void Test_SourceMixerExporter::checkFile (juce::AudioFormatManager& formats, const juce::File& file,
                                          AudioFileChecks::Which checks)
{
    AudioFileChecks::check (*this, formats, file, {channelCount, sampleRate, bitsPerSample, totalLength},
                            checks);
}

//==============================================================================
void Test_SourceMixerExporter::testSetupSources()
{
    auto created = false;
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    try
    {
        exporter = model::SourceMixerExporter::createFor (*mixer);
        created = true;
    }
    catch (const std::exception&)
    {
    }

    expect (created);
}

// An export into a folder that does not exist must fail with a file system error and not create
// the folder. The folder is made again afterwards, because the later sub-tests write into it.
void Test_SourceMixerExporter::testMissingOutputFolder()
{
    if (tests::isScratchPath (outputFolder))
        outputFolder.deleteRecursively();

    expect (exportFiles (getFixtureSettings()) == ExportFailure::fileSystem);
    outputFolder.createDirectory();
}

void Test_SourceMixerExporter::testExportFormat (int format, int quality, AudioFileChecks::Which checks)
{
    // For wav, the fixture's own format, the quality argument is not used: the settings come whole
    // from the fixture, with its quality index 1.
    const auto isFixture = format == formatIndex;
    const auto settings = isFixture ? getFixtureSettings() : getFormatSettings (format, quality);

    expect (exportFiles (settings) == ExportFailure::none);
    expect (settings.mix.file.existsAsFile());
    expect (settings.stemFiles.size() == std::size (stemTypes));

    for (const auto& file : settings.stemFiles)
        expect (file.existsAsFile());

    // A manager local to the sub-test, used to open the files again independently of the exporter
    // that wrote them.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    checkFile (formats, settings.mix.file, checks);

    for (const auto& file : settings.stemFiles)
        checkFile (formats, file, checks);

    // The wav files carry the names tearDown deletes; files of other formats would stay in the
    // folder if they were not removed below.
    if (isFixture)
        return;

    deleteScratchFile (settings.mix.file);

    for (const auto& file : settings.stemFiles)
        deleteScratchFile (file);
}

void Test_SourceMixerExporter::testNiStemExport()
{
    // An NI Stem is one file that holds the mix and its stems together, so only the mix target is
    // looked for, and its content is not read back.
    const auto settings = getFormatSettings (model::niStemFormat, fixtureQualityIndex);

    expect (exportFiles (settings) == ExportFailure::none);
    expect (settings.mix.file.existsAsFile());
    deleteScratchFile (settings.mix.file);
}

void Test_SourceMixerExporter::testProgress()
{
    // Both values can be held exactly by a double, so comparing with == is sound. The exporter
    // must not have been used before, or the first check would not see 0.0.
    expect (exporter->getProgress() == 0.0);
    expect (exportFiles (getFixtureSettings()) == ExportFailure::none);
    expect (exporter->getProgress() == 1.0);
}

// Calls the tool directly on the fixture's source and stem files, without mixer or exporter, so a
// failure here points at the tool. The fixture must supply at least four stem files, as they are
// taken by index.
void Test_SourceMixerExporter::testNiStemTool()
{
    const auto output = getOutputFile (model::niStemFormat, true, 0);
    const auto stems = tests::getFixtureStemFiles();
    auto failed = false;

    try
    {
        // The tool's metadata file goes to the scratch folder too, and leaves it when the tool is done.
        const model::NiStemTool tool (outputFolder);
        tool.createNiStem (output, tests::getFixtureSourceFile(), {stems[0], stems[1], stems[2], stems[3]});
    }
    catch (const exception::ExportNistemAppMissing&)
    {
        failed = true;
    }
    catch (const exception::ExportNistemCall&)
    {
        failed = true;
    }

    expect (! failed);
    expect (output.existsAsFile());
}

void Test_SourceMixerExporter::testCreateWriter (int format, const juce::File& file)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, writerBufferSize);

    if (! stream->openedOk())
        stream.reset();

    // A failed expect is recorded and does not stop the sub-test, so the code after it has to cope
    // with a null stream.
    expect (stream != nullptr);

    // A writer that is made owns the stream; one that is not leaves it to us.
    const auto writer =
        model::ExportFileWriter::createWriter (format, stream.get(), fixtureSampleRate, channelCount,
                                               fixtureBitsPerSample, metadata, fixtureQualityIndex);

    if (writer != nullptr)
        stream.release();

    expect (writer != nullptr);
}

// Writes silence as long as the fixture, so the result can be checked against the same properties
// as an export. Source and target rate are both 44100 Hz, which keeps the number of samples the
// same.
void Test_SourceMixerExporter::testWriteToFile (int format, const juce::File& file, int quality,
                                                AudioFileChecks::Which checks)
{
    // The buffer counts samples as int, so the fixture has to stay below about 2.1 billion samples
    // per channel.
    juce::AudioBuffer<float> buffer (channelCount, (int)totalLength);
    buffer.clear();
    auto failed = false;

    try
    {
        model::ExportFileWriter::Settings settings;
        settings.format = format;
        settings.sourceRate = sampleRate;
        settings.inputLength = totalLength;
        settings.sampleRate = fixtureSampleRate;
        settings.numChannels = channelCount;
        settings.bitDepth = fixtureBitsPerSample;
        settings.metadata = metadata;
        settings.qualityIndex = quality;

        // The writer lives only inside the try block, so it is destroyed before the file is opened
        // for reading. The order is fixed: all audio is written, then finished, then committed,
        // and the file is expected under its name only after that.
        model::ExportFileWriter writer (file, settings);
        writer.write (buffer, buffer.getNumSamples());
        writer.finish();
        writer.commit();
    }
    catch (const exception::ExportWriterCreation&)
    {
        failed = true;
    }
    catch (const exception::FileSystem&)
    {
        failed = true;
    }

    expect (! failed);
    expect (file.existsAsFile());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    checkFile (formats, file, checks);

    // The shared wav mix is left for tearDown; the other files are known only here.
    if (file != mixTarget.file)
        deleteScratchFile (file);
}

void Test_SourceMixerExporter::testWriteMp3()
{
    const auto file = getOutputFile (model::mp3Format, true, 0);
    juce::AudioBuffer<float> buffer (channelCount, (int)totalLength);
    buffer.clear();
    auto failed = false;

    try
    {
        // The encoder takes the whole buffer and the target file in one call, so there is no
        // writer to finish or commit.
        model::Mp3Encoder::writeFile (buffer, file, fixtureSampleRate, channelCount, mp3QualityIndex);
    }
    catch (const exception::ExportMP3Codec&)
    {
        failed = true;
    }

    expect (! failed);
    expect (file.existsAsFile());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    checkFile (formats, file, mp3Checks);
    deleteScratchFile (file);
}
