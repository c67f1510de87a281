/*
 * Supplies model tests with silent audio files, the texts of open dialogs and a hand-driven
 * replacement for the separation jobs. A fake job is queued by the code under test, completed by
 * the test through finish, and collected through getSeparationResults, which moves the files to
 * the result directory. The jobs map holds the state that these calls share, and tests may also
 * edit it directly.
 */
#include "support/model/ModelTestSupport.h"

#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/exceptions/Exceptions.h"

namespace model_test
{

juce::File writeWav (const juce::File& file, juce::int64 samples, double sampleRate)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), sampleRate, 1, 8, {}, 0));
    juce::AudioBuffer<float> silence (1, 4096);
    silence.clear();

    // Writes blocks of 4096 with a shorter last one: 180100 samples take 43 full blocks and one of
    // 3972. Zero samples give a file without audio data.
    for (juce::int64 done = 0; done < samples; done += 4096)
        writer->writeFromAudioSampleBuffer (silence, 0, (int)juce::jmin ((juce::int64)4096, samples - done));

    return file;
}

juce::File makeProjectFolder (const juce::File& folder)
{
    const auto resources = folder.getChildFile ("Resources");
    writeWav (resources.getChildFile ("song.wav"));
    // At the default 100 Hz, 180100 samples last 1801 seconds, one second more than half an hour.
    writeWav (resources.getChildFile ("long.wav"), 180100);

    for (const auto* stem : {"0/voice.wav", "0/drums.wav", "0/bass.wav", "0/other.wav", "1/voice.wav",
                             "1/other.wav", "3/drums.wav", "3/other.wav"})
        writeWav (resources.getChildFile (stem));

    return folder;
}

namespace
{
template <typename Text>
juce::StringArray collect (Text text)
{
    juce::StringArray texts;
    auto* displayer = UI::MessageDisplayer::getInstanceWithoutCreating();

    // Asking for the displayer must not create it; without one, the loop ends at once and the list
    // is empty. Ids without a dialog are skipped, so a position in the list is not a dialog id.
    for (int id = 0; displayer != nullptr && id < UI::MessageDisplayer::maxDialogs; ++id)
        if (auto* dialog = displayer->getDialog (id))
            texts.add (text (*dialog->getView()));

    return texts;
}
} // namespace

juce::StringArray shownMessages()
{
    return collect ([] (UI::StatusView& view) { return view.getMessageLabel().getText(); });
}

juce::StringArray shownDetails()
{
    return collect (
        [] (UI::StatusView& view)
        { return view.getDetailLabel() != nullptr ? view.getDetailLabel()->getText() : juce::String(); });
}

FakeSeparationJobs& FakeSeparationJobs::install()
{
    auto fake = std::make_unique<FakeSeparationJobs>();
    // The reference is taken before the pointer is moved away, as fake is null afterwards.
    auto& installed = *fake;
    model::SeparationJobs::set (std::move (fake));
    return installed;
}

void FakeSeparationJobs::bind (const KovraValueTree& root)
{
    boundRoot = root.tree;
}

int FakeSeparationJobs::queueSeparation (int projectId, int type, const juce::String& sourcePath,
                                         const juce::String& resultDirectory)
{
    // Refusal comes before anything is recorded, so no job is added and nextId stays as it was.
    if (refuseQueueing)
        throw exception::EngineInvalidType ("Can't queue separation for unknown type : " +
                                            juce::String (type));

    jobs[nextId] = Job{projectId, type, sourcePath, resultDirectory, engine::JobState::queued, false, {}};
    return nextId++;
}

void FakeSeparationJobs::cancelSeparation (int jobId)
{
    // The count check matters because operator[] on a map would add a job for an unknown id.
    // Cancelling only sets the flag; the job and its state stay.
    if (jobs.count (jobId) != 0)
        jobs[jobId].cancelled = true;
}

void FakeSeparationJobs::removeProjectSeparations (int projectId)
{
    removedProjects.add (projectId);
}

void FakeSeparationJobs::setResultDirectory (int jobId, const juce::String& directory)
{
    if (jobs.count (jobId) != 0)
        jobs[jobId].resultDirectory = directory;
}

int FakeSeparationJobs::getSeparationState (int jobId)
{
    return jobs.count (jobId) != 0 ? jobs[jobId].state : engine::JobState::noSuchJob;
}

FakeSeparationJobs::Results FakeSeparationJobs::getSeparationResults (int jobId)
{
    if (jobs.count (jobId) == 0 || jobs[jobId].state != engine::JobState::finished)
        return {};

    auto& job = jobs[jobId];

    // Throws while the job is still finished and its files are unmoved, so a later call with
    // failMoving off can succeed.
    if (failMoving)
        throw exception::FileSystem (
            text::MessageText ("SeparationThread unable to create ressource directory to store result"), 3);

    const juce::File target (job.resultDirectory);
    target.createDirectory();

    for (const auto& result : job.results)
        workFolders[jobId].getChildFile (result.first).moveFileTo (target.getChildFile (result.first));

    // Results are handed out once: the next call finds the state no longer finished and returns an
    // empty list.
    job.state = engine::JobState::installed;
    return job.results;
}

// The first part of each result is a file name relative to workFolder. The state is set last, when
// the files and the folder that getSeparationResults needs are in place.
void FakeSeparationJobs::finish (int jobId, const juce::File& workFolder, const Results& results)
{
    for (const auto& result : results)
        writeWav (workFolder.getChildFile (result.first));

    workFolders[jobId] = workFolder;
    jobs[jobId].results = results;
    jobs[jobId].state = engine::JobState::finished;
}

} // namespace model_test
