#pragma once

#include "service/engine/JobRecord.h"
#include "service/engine/SeparationTiming.h"
#include "service/engine/SharedAuthorization.h"

#include <atomic>
#include <exception>
#include <functional>
#include <juce_core/juce_core.h>
#include <memory>

namespace engine
{

/** One separation job: one order of one separation type for one project's source file, on a thread
    of its own.

    The job's thread runs the phases in order: UploadPhase puts the source on
    the storage service, ProcessingPhase sends the processing requests and
    polls the server jobs until they have finished, DownloadPhase fetches the
    result files into the job's work folder; installResults() later moves them
    into the project. What the job has reached is its JobRecord. The
    separation engine creates, starts, cancels and restarts jobs and reads
    their state; it shares its Authorization header with every job, and a job
    whose token the service refuses waits for a new one.

    Every wait on the job's thread watches the thread's exit flag and every
    request has time-outs and an abort check, so stopping a job never takes
    long.
*/
class SeparationThread : public juce::Thread, public JobRecord
{
public:
    /** The job takes its timing from the service behaviour in use now. */
    SeparationThread (int type, int projectId, const juce::String& workDirectory,
                      const juce::String& resultDirectory, const juce::String& sourcePath,
                      std::shared_ptr<SharedAuthorization> authorization);
    ~SeparationThread() override;

    /** True when the job's thread has stopped working while a header is held: its work is done. */
    bool hasEndedWork() const;

    /** Moves a running job whose work is done to the finished state, in one step with the job's own
        token wait and failure handling. */
    bool markFinishedIfDone();

    //==============================================================================
    // Control, on the engine thread

    void start();
    void cancel();
    void restart();

    /** Stores a new header for every job and wakes this one, or restarts it when another user signed in. */
    void setAuthorizationHeader (const juce::String& header);

    /** Deletes the job's server jobs, once. */
    void deleteJobs();

    //==============================================================================
    // The phases, on the job's thread

    /** Throws exception::SeparationThreadUploadFailed. */
    void upload();

    /** Throws exception::SeparationThreadProcessingFailed. */
    void process();

    /** Throws exception::SeparationThreadDownloadFailed. */
    void download();

    void downloadFile (const juce::String& resultAddress, const juce::File& target);

    //==============================================================================
    // What the phases use

    bool shouldStop() const { return threadShouldExit(); }

    /** Waits for the time given; false when the job must stop. */
    bool pauseOrExit (int milliseconds);

    /** Tells a running request to end when the job must stop. */
    std::function<bool()> abortCheck() const;

    const SeparationTiming& getTiming() const noexcept { return timing; }
    SharedAuthorization& getAuthorization() const noexcept { return *authorization; }

    /** Gives up the refused header and sleeps until a new one is handed over or the job must exit. */
    void waitForToken (const juce::String& refusedHeader);

    /** For a refused request, waits for a new token; for a time-out, counts it against the repeats
        allowed. True when the request should go out again. */
    bool retryAfter (int status, const juce::String& header, int& timeouts);

    /** Posts a failure report to the message thread; the job may be gone before it is shown. */
    void postError (const std::exception& failure, const juce::String& message);

    void run() override;

private:
    SeparationThread (int type, int projectId, const juce::String& workDirectory,
                      const juce::String& resultDirectory, const juce::String& sourcePath,
                      std::shared_ptr<SharedAuthorization> authorization,
                      const SeparationTiming& timingToUse);

    const SeparationTiming timing;
    const std::shared_ptr<SharedAuthorization> authorization;

    // Held while the server jobs are deleted, so they are deleted once.
    juce::CriticalSection deleteLock;
    bool jobsDeleted = false;

    std::atomic<bool> countedOnCache{false};

    bool waitForFirstHeader();

    template <typename Failure, typename Phase>
    bool runPhase (Phase&& phase, const char* message);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeparationThread)
};

} // namespace engine
