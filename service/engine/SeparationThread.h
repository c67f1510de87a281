#pragma once

#include "foundation/exceptions/Exceptions.h"
#include "service/engine/SeparationTiming.h"
#include "service/http/HttpResponse.h"

#include <atomic>
#include <functional>
#include <juce_core/juce_core.h>
#include <set>
#include <utility>
#include <vector>

namespace engine
{

/** One separation job: one order of one separation type for one project's source file.

    The job's thread uploads the source to the storage service, sends the
    processing requests, polls the server jobs until they have finished and
    downloads the result files into the job's work folder; installResults()
    later moves them into the project. The separation engine creates, starts,
    cancels and restarts jobs and reads their state; it hands every job the
    process-wide Authorization header, and a job whose token the service
    refuses waits for a new one.

    Every wait on the job's thread watches the thread's exit flag and every
    request has time-outs and an abort check, so stopping a job never takes
    long.
*/
class SeparationThread : public juce::Thread
{
public:
    using Stems = std::vector<std::pair<juce::String, int>>;
    using JobResult = std::pair<juce::String, juce::String>;

    enum State
    {
        queued = 0,
        waitingForToken = 1,
        uploading = 2,
        requesting = 3,
        processing = 4,
        downloading = 5,
        finished = 6,
        failed = 7,
        noSuchJob = 8,
        cancelled = 9,
        installed = 10
    };

    /** Shows a failure report on the message thread: the failure and the message that travelled with it.
        By default the failure's own text goes to a warning box and the error log; the message is not shown.
     */
    using FailureReporter = std::function<void (const exception::KovraException&, const juce::String&)>;

    SeparationThread (int type, int projectId, const juce::String& workDirectory,
                      const juce::String& resultDirectory, const juce::String& sourcePath);
    ~SeparationThread() override;

    int getState() const;
    void setState (int newState);
    double getProgress() const;
    void setProgress (double newProgress);
    bool isWorking() const;
    void setWorking (bool shouldBeWorking);
    int getProjectId() const noexcept { return projectId; }
    int getSeparationType() const noexcept { return separationType; }
    void setResultDirectory (const juce::File& directory);
    juce::File getResultDirectory() const;
    const juce::File& getWorkDirectory() const noexcept { return workDirectory; }

    /** The type's stems, each file name carrying the source's extension. */
    const Stems& getStems() const noexcept { return stems; }

    /** True when the job's thread has stopped working while a header is held: its work is done. */
    bool hasEndedWork() const;

    /** Moves a running job whose work is done to the finished state, in one step with the job's own
        token wait and failure handling: a job that is only starting to wait for a token, or that has
        just failed, is never taken for finished. */
    bool markFinishedIfDone();

    //==============================================================================
    // Control, on the engine thread

    void start();
    void cancel();
    void restart();

    /** Stores a new header for every job and wakes this one, or restarts it when another user signed in. */
    void setAuthorizationHeader (const juce::String& header);

    static bool hasAuthorizationHeader();
    static void clearAuthorizationHeader();
    static juce::String getAuthorizationHeader();
    static juce::String getUserId();

    /** True for the last header the service refused; handing it over again would only repeat the refusal. */
    static bool isRefusedHeader (const juce::String& header);

    //==============================================================================
    // The phases, on the job's thread

    void upload();
    int getPresignedUrl (juce::String& presignedAddress, const juce::URL& storageAddress);
    void putFile (const juce::String& presignedAddress);

    void process();
    std::vector<juce::URL> createProcessingUrls (int method) const;
    std::vector<http::HttpResponse> sendProcessingRequests (const std::vector<juce::URL>& requests,
                                                            const std::set<int>& skipped);
    void pollJobs (const std::vector<juce::URL>& requests, const std::set<int>& skipped);
    static juce::String getRequestKey (const juce::URL& request);

    void download();
    void downloadFile (const juce::String& resultAddress, const juce::File& target);

    /** Deletes the job's server jobs once; on the engine thread (cancel, restart). */
    void deleteJobs();

    /** Moves the result files of a finished job into the result directory and gives its stems;
        nothing for a job in any other state (message thread). */
    Stems installResults();

    /** Gives up the refused header and sleeps until a new one is handed over or the job must exit. */
    void waitForToken (const juce::String& refusedHeader);

    /** Posts a failure report to the message thread; the job may be gone before it is shown. */
    void postError (const std::exception& failure, const juce::String& message);

    //==============================================================================
    static void setTiming (const SeparationTiming& newTiming);
    static SeparationTiming getTiming();

    /** Replaces the reporter that shows failures (the error dialog and log by default). */
    static void setFailureReporter (FailureReporter reporter);

    std::vector<juce::URL> getJobAddresses() const;
    std::vector<JobResult> getJobResults() const;
    juce::String getSourceAddress() const;

    void run() override;

private:
    const int separationType;
    const int projectId;
    const juce::File workDirectory;
    const juce::File sourceFile;
    Stems stems;

    // The state lock guards the members below it up to the delete lock's flag.
    juce::CriticalSection stateLock, deleteLock;
    int state = queued;
    double progress = 0.0;
    bool working = false;
    juce::File resultDirectory;
    juce::String userAtStart;
    std::vector<juce::URL> jobAddresses;
    bool jobsDeleted = false; // guarded by the delete lock
    std::vector<JobResult> jobResults;
    juce::String sourceAddress;
    int downloadIndex = 0;
    std::atomic<bool> countedOnCache{false};

    bool shouldStop() const { return threadShouldExit(); }
    bool pauseOrExit (int milliseconds);
    std::function<bool()> jobPause();
    std::function<bool()> abortCheck() const;

    void endFailedPhase (const std::exception& failure, const juce::String& message);
    void setDownloadProgress (juce::int64 received, juce::int64 expected);
    static bool isSecureAddress (const juce::String& address);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeparationThread)
};

} // namespace engine
