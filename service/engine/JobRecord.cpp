/*
 * Holds the shared state of one separation job: its phase, progress, working flag, addresses and
 * results. The job's thread moves it through uploading, requesting, processing and downloading,
 * while other callers read it, cancel it or install its results. Access goes through one lock,
 * taken in two ways: lockPatiently for general use, and lockUnlessStopping for job-thread steps,
 * which may come back without the lock and must then change nothing. Values that belong together,
 * such as state and working, change under a single lock so that no reader sees half a step.
 */
#include "service/engine/JobRecord.h"

#include "foundation/exceptions/Exceptions.h"
#include "service/Separation.h"
#include "service/engine/SharedAuthorization.h"

#include <juce_events/juce_events.h>

namespace engine
{

namespace
{
// The share of the whole job each phase's progress covers.
constexpr double uploadShare = 0.1;
// Upload covers 0 to 0.1, processing 0.1 to 0.9 and download 0.9 to 1. The shares must keep adding
// up, or the progress jumps between phases.
constexpr double processingShare = 0.8;
constexpr double downloadStart = 0.9;
} // namespace

JobRecord::JobRecord (int type, int project, const juce::String& workFolder, const juce::String& resultFolder,
                      const juce::String& sourcePath, PatientLock::Pause sleep,
                      PatientLock::Pause jobThreadWait)
    : separationType (type), projectId (project), workDirectory (workFolder), sourceFile (sourcePath),
      sleepPause (std::move (sleep)), jobThreadPause (std::move (jobThreadWait)),
      resultDirectory (resultFolder)
{
    const auto extension = sourceFile.getFileExtension();

    // The extension includes its dot: a stem named "x" made from "song.wav" is kept as "x.wav".
    // These names serve in both the work and the result folder.
    for (const auto& [name, stemType] : separations::getSeparationStems (type))
        stems.emplace_back (name + extension, stemType);
}

PatientLock JobRecord::lockPatiently() const
{
    return PatientLock (stateLock, sleepPause);
}

PatientLock JobRecord::lockUnlessStopping() const
{
    // Callers must test isLocked() before they touch a member.
    return PatientLock (stateLock, jobThreadPause);
}

template <typename Value>
Value JobRecord::read (const Value& member) const
{
    // The member comes in by reference, so it is read only once the lock is held. The returned
    // copy is made before the lock is released, which lets callers go through a list without
    // holding it.
    const auto lock = lockPatiently();
    return member;
}

template <typename Value>
void JobRecord::write (Value& member, const Value& value)
{
    const auto lock = lockPatiently();
    member = value;
}

//==============================================================================
int JobRecord::getState() const
{
    return read (state);
}

void JobRecord::setState (int newState)
{
    write (state, newState);
}

double JobRecord::getProgress() const
{
    return read (progress);
}

void JobRecord::setProgress (double newProgress)
{
    write (progress, newProgress);
}

bool JobRecord::isWorking() const
{
    return read (working);
}

void JobRecord::setWorking (bool shouldBeWorking)
{
    write (working, shouldBeWorking);
}

void JobRecord::setResultDirectory (const juce::File& directory)
{
    write (resultDirectory, directory);
}

juce::File JobRecord::getResultDirectory() const
{
    return read (resultDirectory);
}

std::vector<juce::URL> JobRecord::getJobAddresses() const
{
    return read (jobAddresses);
}

std::vector<JobRecord::JobResult> JobRecord::getJobResults() const
{
    return read (jobResults);
}

juce::String JobRecord::getSourceAddress() const
{
    return read (sourceAddress);
}

JobRecord::Stems JobRecord::installResults()
{
    // Moves the finished files into the project, once: the state becomes installed at the end, so
    // a second call returns no stems. The folder checks throw before that change, so after such a
    // failure the job is still finished and can be installed again.
    JUCE_ASSERT_MESSAGE_THREAD

    const auto lock = lockPatiently();

    // Tested under the same lock that covers the moves, so the job cannot be restarted or
    // cancelled in between.
    if (state != JobState::finished)
        return {};

    // The results folder and the resources folder holding it belong to the project: a link in
    // their place would have the results replace files of some other folder.
    for (const auto& folder : {resultDirectory, resultDirectory.getParentDirectory()})
        if (folder.isSymbolicLink())
            throw exception::FileSystem (
                text::MessageText ("SeparationThread unable to store result : %1 is a link to another folder",
                                   {folder.getFullPathName()}),
                3);

    if (! resultDirectory.createDirectory())
        throw exception::FileSystem (
            text::MessageText ("SeparationThread unable to create ressource directory to store result"), 3);

    for (const auto& stem : stems)
        workDirectory.getChildFile (stem.first).moveFileTo (resultDirectory.getChildFile (stem.first));

    state = JobState::installed;
    return stems;
}

//==============================================================================
bool JobRecord::hasEndedWork (const SharedAuthorization& authorization) const
{
    const auto lock = lockPatiently();
    // A job waiting for a token is not working either; the held header tells the two cases apart.
    return ! working && authorization.hasHeader();
}

bool JobRecord::markFinishedIfDone (const SharedAuthorization& authorization)
{
    const auto lock = lockPatiently();

    // The working flag alone would not do: markCancelled and endFailedPhase clear it too, and
    // their states must not turn into finished.
    if (! isRunningState (state) || working || ! authorization.hasHeader())
        return false;

    state = JobState::finished;
    return true;
}

bool JobRecord::handOverHeader (SharedAuthorization& authorization, const juce::String& header)
{
    const auto lock = lockPatiently();
    // The header is stored whoever the user is. The result tells the caller that it belongs to
    // someone other than the user the job began with; an unknown starting user counts as no
    // difference.
    const auto user = authorization.store (header);
    const bool otherUser = userAtStart.isNotEmpty() && userAtStart != user;

    // Set together with the header: the engine must never see the header
    // held while this job is not yet marked as working again.
    if (! otherUser)
        working = true;

    return otherUser;
}

JobRecord::TokenWait JobRecord::stopWorkingForToken (SharedAuthorization& authorization,
                                                     const juce::String& refusedHeader)
{
    // handOverHeader stores its header under this same lock, so none can slip in between the check
    // for a newer header and the clearing of the working flag.
    const auto lock = lockUnlessStopping();

    if (! lock.isLocked())
        return TokenWait::giveUp;

    // A newer header may have come in since the refused request went out.
    if (authorization.giveUpRefused (refusedHeader))
        return TokenWait::resume;

    working = false;
    return TokenWait::keepWaiting;
}

JobRecord::TokenWait JobRecord::resumeWhenHeaderHeld (const SharedAuthorization& authorization)
{
    const auto lock = lockUnlessStopping();

    if (! lock.isLocked())
        return TokenWait::giveUp;

    // One step of the wait that stopWorkingForToken began: the job's thread asks again until a
    // header is held or the job must stop.
    if (! authorization.hasHeader())
        return TokenWait::keepWaiting;

    // Set before the lock is released: a held header with the flag still clear would look like
    // ended work to hasEndedWork.
    working = true;
    return TokenWait::resume;
}

//==============================================================================
void JobRecord::markStarted()
{
    const auto lock = lockPatiently();
    working = true;
    state = JobState::waitingForToken;
}

void JobRecord::markCancelled()
{
    const auto lock = lockPatiently();
    // Both change in one step; endFailedPhase relies on this state to keep quiet about a job that
    // was cancelled.
    state = JobState::cancelled;
    working = false;
}

void JobRecord::resetForRestart()
{
    const auto lock = lockPatiently();
    // Everything the last run gathered from the server goes, so the new run cannot pick up old
    // addresses or results.
    progress = 0.0;
    working = true;
    state = JobState::waitingForToken;
    jobResults.clear();
    sourceAddress.clear();
    downloadIndex = 0;
    jobAddresses.clear();
}

bool JobRecord::beginWork (const SharedAuthorization& authorization)
{
    const auto lock = lockUnlessStopping();

    if (! lock.isLocked())
        return false;

    // Remembered so that handOverHeader can notice a sign-in by a different user while the job
    // waits.
    userAtStart = authorization.getUserId();
    working = true;
    return true;
}

void JobRecord::endFailedPhase (const std::function<void()>& reportFailure)
{
    const auto lock = lockPatiently();

    // A cancelled job stays cancelled and says nothing.
    if (state == JobState::cancelled)
        return;

    // The report runs with the lock held and before the state changes, so whoever reads the failed
    // state knows that the report has been made.
    reportFailure();
    state = JobState::failed;
    working = false;
}

//==============================================================================
void JobRecord::markUploading()
{
    const auto lock = lockPatiently();
    state = JobState::uploading;
    progress = 0.0;
}

void JobRecord::setUploadProgress (juce::int64 sent, juce::int64 size)
{
    // An unknown size would divide by zero, so the progress then stays as it was. With 50 of 200
    // bytes sent it is 0.25 * 0.1 = 0.025.
    if (size > 0 && sent > 0)
        setProgress ((double)sent / (double)size * uploadShare);
}

void JobRecord::reuseUpload (const juce::String& address)
{
    const auto lock = lockPatiently();
    sourceAddress = address;
    // A file already on the server counts as a completed upload.
    progress = uploadShare;
}

void JobRecord::setSourceAddress (const juce::String& address)
{
    write (sourceAddress, address);
}

void JobRecord::markRequesting()
{
    const auto lock = lockPatiently();
    state = JobState::requesting;
    progress = uploadShare;
}

bool JobRecord::setJobAddresses (const std::vector<juce::URL>& addresses)
{
    const auto lock = lockUnlessStopping();

    if (! lock.isLocked())
        return false;

    jobAddresses = addresses;
    return true;
}

bool JobRecord::prepareJobResults (size_t count)
{
    const auto lock = lockUnlessStopping();

    if (! lock.isLocked())
        return false;

    // Must run before setJobResult, which writes by index without a check: with a count of 4, the
    // indexes 0 to 3 are valid.
    jobResults.resize (count);
    return true;
}

bool JobRecord::setJobResult (size_t index, const JobResult& result)
{
    const auto lock = lockUnlessStopping();

    if (! lock.isLocked())
        return false;

    jobResults[index] = result;
    return true;
}

void JobRecord::markProcessingIfRequested()
{
    const auto lock = lockUnlessStopping();

    // Moves on from requesting only, so a state set meanwhile, such as cancelled, is not
    // overwritten.
    if (lock.isLocked() && state == JobState::requesting)
        state = JobState::processing;
}

void JobRecord::setPollingProgress (double progressSum, size_t serverJobs)
{
    // Averages over the server jobs: a sum of 2.0 from four jobs gives 0.1 + 0.8 * 2.0 / 4 = 0.5.
    // The lower bound of 1 avoids a division by zero.
    setProgress (uploadShare + processingShare * progressSum / (double)juce::jmax ((size_t)1, serverJobs));
}

bool JobRecord::markDownloading()
{
    const auto lock = lockUnlessStopping();

    if (! lock.isLocked())
        return false;

    state = JobState::downloading;
    progress = downloadStart;
    // setDownloadProgress builds on this count, so it starts from zero together with the phase.
    downloadIndex = 0;
    return true;
}

void JobRecord::countDownloadedFile()
{
    const auto lock = lockPatiently();
    ++downloadIndex;
}

void JobRecord::setDownloadProgress (juce::int64 received, juce::int64 expected)
{
    const auto lock = lockPatiently();
    // While no size is known, the current file adds nothing to the progress.
    const auto share = expected > 0 ? (double)received / (double)expected : 0.0;
    // With one of four files counted and the second half received, this gives 0.9 + 0.1 * 1.5 / 4
    // = 0.9375.
    progress = downloadStart + (1.0 - downloadStart) * ((double)downloadIndex + share) / (double)stems.size();
}

} // namespace engine
