/*
 * Runs one separation job on its own thread and gives the engine thread the controls to start,
 * cancel and restart it. The job waits for an Authorization header, counts itself on the project
 * cache, then uploads, processes and downloads; each phase is a short-lived object working on this
 * job. A phase that fails or is told to stop ends the sequence. Progress lives in the inherited
 * JobRecord, while the exit flag and the thread's wake-up event carry stop requests and new
 * headers between the two threads.
 */
#include "service/engine/SeparationThread.h"

#include "foundation/exceptions/Exceptions.h"
#include "service/ServiceBehaviour.h"
#include "service/engine/DownloadPhase.h"
#include "service/engine/ProcessingPhase.h"
#include "service/engine/ProjectCache.h"
#include "service/engine/ServiceRequests.h"
#include "service/engine/UploadPhase.h"

#include <juce_events/juce_events.h>

namespace engine
{

namespace
{
constexpr int stopWaitMs = 3000;
constexpr int tokenWaitSliceMs = 100;

/** A failure copied for the report: its full text and the back-trace of the original. */
class ReportedFailure : public exception::KovraException
{
public:
    explicit ReportedFailure (const std::exception& failure) : KovraException (failure.what())
    {
        // Other standard exceptions have only their text to copy.
        if (const auto* own = dynamic_cast<const ::exception::KovraException*> (&failure))
        {
            backtrace = own->getBacktrace();
            userMessage = own->getUserMessage();
        }
    }
};
} // namespace

SeparationThread::SeparationThread (int type, int project, const juce::String& workFolder,
                                    const juce::String& resultFolder, const juce::String& sourcePath,
                                    std::shared_ptr<SharedAuthorization> sharedAuthorization)
    : SeparationThread (type, project, workFolder, resultFolder, sourcePath, std::move (sharedAuthorization),
                        API::ServiceBehaviour::get()->getTiming())
{
}

// The timing is read once by the public constructor and passed on, so the lock pauses and the
// phases work from the same values.
SeparationThread::SeparationThread (int type, int project, const juce::String& workFolder,
                                    const juce::String& resultFolder, const juce::String& sourcePath,
                                    std::shared_ptr<SharedAuthorization> sharedAuthorization,
                                    const SeparationTiming& timingToUse)
    : juce::Thread ("SeparationThread"), JobRecord (type, project, workFolder, resultFolder, sourcePath,
                                                    PatientLock::sleepFor (timingToUse.lockRetryMs),
                                                    [this, retry = timingToUse.lockRetryMs]
                                                    {
                                                        // Returning false makes the lock attempt give up
                                                        // once this thread must exit. The Thread base is
                                                        // constructed before JobRecord, so the lambda may
                                                        // use it.
                                                        wait (retry);
                                                        return ! threadShouldExit();
                                                    }),
      timing (timingToUse), authorization (std::move (sharedAuthorization))
{
    jassert (authorization != nullptr);
}

SeparationThread::~SeparationThread()
{
    // The job's thread uses the members and the record, so it has to end before they are
    // destroyed.
    stopThread (stopWaitMs);

    // A job that ended before run() counted it must not release a count that it never took.
    if (countedOnCache)
        ProjectCache::releaseJob (getProjectId());
}

bool SeparationThread::hasEndedWork() const
{
    return JobRecord::hasEndedWork (*authorization);
}

bool SeparationThread::markFinishedIfDone()
{
    return JobRecord::markFinishedIfDone (*authorization);
}

//==============================================================================
void SeparationThread::start()
{
    markStarted();
    startThread();
}

void SeparationThread::cancel()
{
    // The thread is only signalled here, not waited for, so the engine's pass moves on while the
    // job winds down.
    markCancelled();
    signalThreadShouldExit();
    deleteJobs();
}

void SeparationThread::restart()
{
    // The order matters: the old run must end before its record is touched, and deleteJobs() reads
    // the server job addresses from that record before it is reset.
    stopThread (stopWaitMs);
    deleteJobs();
    resetForRestart();

    {
        // Without clearing the flag, the server jobs of the new run would never be deleted.
        const PatientLock lock (deleteLock, PatientLock::sleepFor (timing.lockRetryMs));
        jobsDeleted = false;
    }

    // Dropping the entry also removes this job's count, so the flag is cleared with it; the next
    // run() counts the job again.
    ProjectCache::drop (getProjectId());
    countedOnCache = false;
    startThread();
}

void SeparationThread::setAuthorizationHeader (const juce::String& header)
{
    if (header.isEmpty())
        return;

    // A restart launches the thread anew, so only a job that carries on needs waking from its
    // token wait.
    if (handOverHeader (*authorization, header))
        restart();
    else
        notify();
}

void SeparationThread::deleteJobs()
{
    const PatientLock lock (deleteLock, PatientLock::sleepFor (timing.lockRetryMs));

    if (jobsDeleted)
        return;

    for (const auto& address : getJobAddresses())
    {
        // The check concerns the calling thread, not the job's: cancel() has already told the
        // job's thread to exit, yet the engine thread must still send the deletions.
        if (address.isEmpty() || juce::Thread::currentThreadShouldExit())
            continue;

        requests::makeRequest (address.toString (true), timing)
            .withMethod ("DELETE")
            .withHeaderLines (authorization->getHeader())
            .withRedirects (requests::maxRedirects)
            .withAbortCheck ([] { return juce::Thread::currentThreadShouldExit(); })
            .perform();
    }

    jobsDeleted = true;
}

//==============================================================================
void SeparationThread::upload()
{
    UploadPhase (*this).run();
}

void SeparationThread::process()
{
    ProcessingPhase (*this).run();
}

void SeparationThread::download()
{
    DownloadPhase (*this).run();
}

void SeparationThread::downloadFile (const juce::String& resultAddress, const juce::File& target)
{
    DownloadPhase (*this).downloadFile (resultAddress, target);
}

//==============================================================================
bool SeparationThread::pauseOrExit (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax (0, milliseconds);

    for (;;)
    {
        if (shouldStop())
            return false;

        const auto current = juce::Time::getMillisecondCounter();

        if (current >= end)
            return true;

        // A notify() can end this wait early, so the loop measures what is left: woken 200 ms into
        // a 500 ms pause, it waits another 300 ms.
        wait ((int)(end - current));
    }
}

std::function<bool()> SeparationThread::abortCheck() const
{
    return [this] { return shouldStop(); };
}

void SeparationThread::waitForToken (const juce::String& refusedHeader)
{
    if (stopWorkingForToken (*authorization, refusedHeader) != TokenWait::keepWaiting)
        return;

    while (! shouldStop())
    {
        if (resumeWhenHeaderHeld (*authorization) != TokenWait::keepWaiting)
            return;

        // A new header normally ends this wait through notify(); otherwise the record is asked
        // again after 100 ms.
        wait (tokenWaitSliceMs);
    }
}

// Refusals are not counted, since each one waits for a new token. True also comes back when that
// wait ended because the job must stop, so the caller has to check for that before sending again.
bool SeparationThread::retryAfter (int status, const juce::String& header, int& timeouts)
{
    if (requests::isRefusal (status))
    {
        waitForToken (header);
        return true;
    }

    // The caller owns the counter and must keep it across the tries of one request, or the limit
    // would never be reached.
    if (status == 408 && timeouts < requests::timeoutRepeats)
    {
        ++timeouts;
        return true;
    }

    return false;
}

void SeparationThread::postError (const std::exception& failure, const juce::String& message)
{
    // Held by value, because the caught exception is gone by the time the message thread shows the
    // report.
    const exception::KovraException report = ReportedFailure (failure);

    // The behaviour is asked when the report is shown: the one that was in use
    // when it was posted may be gone by then.
    juce::MessageManager::callAsync ([report, message]
                                     { API::ServiceBehaviour::get()->reportFailure (report, message); });
}

//==============================================================================
template <typename Failure, typename Phase>
bool SeparationThread::runPhase (Phase&& phase, const char* message)
{
    if (shouldStop())
        return false;

    try
    {
        phase();
        return true;
    }
    catch (const Failure& failure)
    {
        endFailedPhase ([&] { postError (failure, message); });
        return false;
    }
}

bool SeparationThread::waitForFirstHeader()
{
    // No header has been refused yet, so an empty one is passed.
    while (! authorization->hasHeader() && ! shouldStop())
        waitForToken ({});

    return ! shouldStop();
}

void SeparationThread::run()
{
    if (! waitForFirstHeader() || ! beginWork (*authorization))
        return;

    // Counting comes before the first phase, so the project's cache entry is already in place when
    // the phases run.
    ProjectCache::countJob (getProjectId(), juce::Time::currentTimeMillis(), timing.cacheValidityMs);
    countedOnCache = true;

    // The chain stops at the first phase that returns false, so processing never starts without a
    // completed upload.
    const bool done =
        runPhase<exception::SeparationThreadUploadFailed> ([this] { upload(); },
                                                           "Upload failed, aborting separation") &&
        runPhase<exception::SeparationThreadProcessingFailed> ([this] { process(); },
                                                               "Processing failed, aborting separation") &&
        runPhase<exception::SeparationThreadDownloadFailed> ([this] { download(); },
                                                             "Download failed, aborting separation");

    // Clearing the working flag is how the engine learns that the work is done, so a job stopped
    // on the way must not reach it.
    if (done && ! shouldStop())
        setWorking (false);
}

} // namespace engine
