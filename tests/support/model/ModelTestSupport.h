#pragma once

#include "model/SeparationJobs.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <map>
#include <ostream>

namespace juce
{
/** Lets test failures show the texts. */
inline void PrintTo (const StringArray& texts, std::ostream* out)
{
    *out << "{\"" << texts.joinIntoString ("\", \"") << "\"}";
}
} // namespace juce

namespace model_test
{

/** Writes a silent 8-bit mono WAV file; at the default 100 Hz a half-hour file stays small. */
juce::File writeWav (const juce::File& file, juce::int64 samples = 100, double sampleRate = 100.0);

/** A project folder holding the source and the stems the crafted project files name:
    Resources/song.wav, Resources/long.wav (1801 s) and the stems of types 0, 1 and 3. */
juce::File makeProjectFolder (const juce::File& folder);

/** The message texts of the open message dialogs, lowest id first. */
juce::StringArray shownMessages();

/** The detail texts of the open message dialogs, lowest id first. */
juce::StringArray shownDetails();

/** Separation jobs whose states the test sets by hand. */
class FakeSeparationJobs : public model::SeparationJobs
{
public:
    struct Job
    {
        int projectId;
        int type;
        juce::String source;
        juce::String resultDirectory;
        int state = engine::JobState::queued;
        bool cancelled = false;
        Results results;
    };

    /** Installs a fresh instance and gives it; the installed instance lives until the next set. */
    static FakeSeparationJobs& install();

    void bind (const KovraValueTree& root) override;
    int queueSeparation (int projectId, int type, const juce::String& sourcePath,
                         const juce::String& resultDirectory) override;
    void cancelSeparation (int jobId) override;
    void removeProjectSeparations (int projectId) override;
    void setResultDirectory (int jobId, const juce::String& directory) override;
    int getSeparationState (int jobId) override;
    Results getSeparationResults (int jobId) override;

    /** Marks a job finished with result files written into its work folder. */
    void finish (int jobId, const juce::File& workFolder, const Results& results);

    std::map<int, Job> jobs;
    juce::Array<int> removedProjects;
    bool refuseQueueing = false;
    bool failMoving = false;
    int nextId = 0;
    juce::ValueTree boundRoot;

private:
    std::map<int, juce::File> workFolders;
};

} // namespace model_test
