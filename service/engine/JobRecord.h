#pragma once

#include "service/engine/JobState.h"
#include "service/engine/PatientLock.h"

#include <functional>
#include <juce_core/juce_core.h>
#include <utility>
#include <vector>

namespace engine
{

class SharedAuthorization;

/** What one separation job is and what it has reached.

    What the job is (its type, project, folders and stems) is fixed when it is
    made. What it reaches (state, progress, the working flag, the upload's
    address, the server jobs and their results) sits under one lock, the job's
    state lock, which is taken by trying with a pause between tries. Most calls
    sleep between tries and never give up. The ones marked "job's thread" wait
    on the job thread's wake-up event instead and give up when the job must
    stop; they return false (or TokenWait::giveUp) then, and the phase that
    asked ends.
*/
class JobRecord
{
public:
    using Stems = std::vector<std::pair<juce::String, int>>;

    /** A server job's result files: the stem address and the stemless address. */
    using JobResult = std::pair<juce::String, juce::String>;

    /** What a job waiting for a token does next. */
    enum class TokenWait
    {
        resume,
        keepWaiting,
        giveUp
    };

    JobRecord (int type, int projectId, const juce::String& workDirectory,
               const juce::String& resultDirectory, const juce::String& sourcePath,
               PatientLock::Pause sleepPause, PatientLock::Pause jobThreadPause);

    int getProjectId() const noexcept { return projectId; }
    int getSeparationType() const noexcept { return separationType; }
    const juce::File& getWorkDirectory() const noexcept { return workDirectory; }
    const juce::File& getSourceFile() const noexcept { return sourceFile; }

    /** The type's stems, each file name carrying the source's extension. */
    const Stems& getStems() const noexcept { return stems; }

    //==============================================================================
    int getState() const;
    void setState (int newState);
    double getProgress() const;
    void setProgress (double newProgress);
    bool isWorking() const;
    void setWorking (bool shouldBeWorking);
    void setResultDirectory (const juce::File& directory);
    juce::File getResultDirectory() const;
    std::vector<juce::URL> getJobAddresses() const;
    std::vector<JobResult> getJobResults() const;
    juce::String getSourceAddress() const;

    /** Moves the result files of a finished job into the result directory and gives its stems;
        nothing for a job in any other state. Throws exception::FileSystem when the directory
        cannot be made, or when it or the folder holding it is a symbolic link; the job stays
        finished then. Message thread. */
    Stems installResults();

    //==============================================================================
    // The job and the shared header, in one step with each other

    /** True when the job has stopped working while a header is held: its work is done. */
    bool hasEndedWork (const SharedAuthorization& authorization) const;

    /** Moves a running job whose work is done to the finished state. A job that is only starting
        to wait for a token, or that has just failed, is never taken for finished. */
    bool markFinishedIfDone (const SharedAuthorization& authorization);

    /** Stores the header for every job and, unless its token names another user than the one
        this job started with, marks the job working again. True for another user. */
    bool handOverHeader (SharedAuthorization& authorization, const juce::String& header);

    /** Job's thread: gives up the refused header and stops working, unless a newer header came in
        since the refused request went out. */
    TokenWait stopWorkingForToken (SharedAuthorization& authorization, const juce::String& refusedHeader);

    /** Job's thread: works again once a header is held. */
    TokenWait resumeWhenHeaderHeld (const SharedAuthorization& authorization);

    //==============================================================================
    // The job's course

    void markStarted();

    /** Cancelled and no longer working, before the thread hears of it, so an aborted transfer
        is never mistaken for a failure. */
    void markCancelled();

    /** Back to a started job with nothing reached. */
    void resetForRestart();

    /** Job's thread: takes the user the job runs for and works. */
    bool beginWork (const SharedAuthorization& authorization);

    /** Unless the job was cancelled: reports the failure, then marks the job failed and no longer
        working, in one step, so the engine never takes it for finished. */
    void endFailedPhase (const std::function<void()>& reportFailure);

    //==============================================================================
    // The phases, in the order they run

    void markUploading();
    void setUploadProgress (juce::int64 sent, juce::int64 size);

    /** The project's last upload stands for this one. */
    void reuseUpload (const juce::String& address);

    void setSourceAddress (const juce::String& address);

    void markRequesting();

    /** Job's thread. */
    bool setJobAddresses (const std::vector<juce::URL>& addresses);

    /** Job's thread: one empty result per server job. */
    bool prepareJobResults (size_t count);

    /** Job's thread. */
    bool setJobResult (size_t index, const JobResult& result);

    /** Job's thread: the server has taken up the requests. */
    void markProcessingIfRequested();

    /** From the progress of the server jobs, each 0 to 1, summed. */
    void setPollingProgress (double progressSum, size_t serverJobs);

    /** Job's thread. */
    bool markDownloading();

    /** One more result file is in the work directory. */
    void countDownloadedFile();

    void setDownloadProgress (juce::int64 received, juce::int64 expected);

private:
    const int separationType;
    const int projectId;
    const juce::File workDirectory;
    const juce::File sourceFile;
    Stems stems;
    const PatientLock::Pause sleepPause, jobThreadPause;

    juce::CriticalSection stateLock;
    int state = JobState::queued;
    double progress = 0.0;
    bool working = false;
    juce::File resultDirectory;
    juce::String userAtStart;
    std::vector<juce::URL> jobAddresses;
    std::vector<JobResult> jobResults;
    juce::String sourceAddress;
    int downloadIndex = 0;

    /** Sleeps between tries; never gives up. */
    PatientLock lockPatiently() const;

    /** Waits on the job thread's wake-up event between tries; gives up when the job must stop. */
    PatientLock lockUnlessStopping() const;

    /** A copy of one member, read under the lock. */
    template <typename Value>
    Value read (const Value& member) const;

    template <typename Value>
    void write (Value& member, const Value& value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JobRecord)
};

} // namespace engine
