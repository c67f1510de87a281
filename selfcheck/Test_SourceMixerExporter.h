#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>
#include <map>
#include <memory>
#include <vector>

#include "export/ExportMixTarget.h"
#include "selfcheck/AudioFileChecks.h"
#include "selfcheck/SubTest.h"

namespace model
{
class Project;
class SourceMixer;
class SourceMixerExporter;
struct ProjectSources;
} // namespace model

/** The export self-test: drives the exporter end to end on the fixture project, writing the
    mix and four stems in every export format and reading them back, and checks the exporter's
    progress, the NI Stem tool, the format writers and the direct file writers.

    One instance registers itself with the framework's unit tests at start-up, in the
    category "audio_source"; only the self-check runner runs it, on its own thread. Its
    output goes to the folder "export_audio_formats" of the scratch folder.
*/
class Test_SourceMixerExporter : public SubTest
{
public:
    static constexpr int numSubTests = 20;

    Test_SourceMixerExporter();
    ~Test_SourceMixerExporter() override;

    void initialise() override;
    void shutdown() override;
    void runTest() override;
    void setUp() override;
    void tearDown() override;

    /** "test_" and "mix" or the stem type's name in lower case, with the format's extension,
        in the output folder. */
    juce::File getOutputFile (int format, bool isMix, int stemType) const;

private:
    /** The exporter's arguments that the sub-tests vary. */
    struct ExportSettings
    {
        int format = 0;
        model::ExportMixTarget mix;
        std::vector<juce::File> stemFiles;
        int qualityIndex = 0;
    };

    /** Which of the export failures came out of an export call. */
    enum class ExportFailure
    {
        none,
        fileError,
        writerCreation,
        niStemAppMissing,
        fileSystem,
        niStemCall,
        mp3Codec
    };

    void buildFixture();
    void releaseFixture();
    int getOriginalChannelCount() const;
    ExportSettings getFixtureSettings() const;
    ExportSettings getFormatSettings (int format, int qualityIndex) const;
    ExportFailure exportFiles (const ExportSettings& settings);
    void checkFile (juce::AudioFormatManager& formats, const juce::File& file,
                    tests::AudioFileChecks::Which checks);

    void runSubTests();
    void testSetupSources();
    void testMissingOutputFolder();
    void testExportFormat (int format, int qualityIndex, tests::AudioFileChecks::Which checks);
    void testNiStemExport();
    void testProgress();
    void testNiStemTool();
    void testCreateWriter (int format, const juce::File& file);
    void testWriteToFile (int format, const juce::File& file, int qualityIndex,
                          tests::AudioFileChecks::Which checks);
    void testWriteMp3();

    void deleteScratchFile (const juce::File& file) const;

    std::unique_ptr<model::SourceMixerExporter> exporter;
    bool sourcesReady = false;
    bool fixtureReady = false;
    juce::File outputFolder;
    std::map<int, juce::String> stemTypeNames;
    std::unique_ptr<model::SourceMixer> mixer;
    std::unique_ptr<model::Project> project;
    std::unique_ptr<model::ProjectSources> playbackSources;
    juce::ValueTree root;
    int formatIndex = 0;
    model::ExportMixTarget mixTarget;
    std::vector<bool> stemsToWrite;
    std::vector<bool> stemsInMix;
    std::vector<juce::File> stemFiles;
    int channelCount = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    juce::int64 totalLength = 0;
    juce::StringPairArray metadata;
    int qualityIndex = 0;
    double rangeStart = 0.0;
    double rangeEnd = 0.0;
    float masterGain = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Test_SourceMixerExporter)
};
