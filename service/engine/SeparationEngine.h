#pragma once

#include "foundation/tree/KovraValueTree.h"
#include "service/engine/EngineStatus.h"
#include "service/engine/SeparationThread.h"
#include "service/engine/SharedAuthorization.h"

#include <juce_events/juce_events.h>
#include <map>
#include <memory>

/*  The locks of the separation engine and its jobs, in the order they are taken:
    a thread that holds one of them takes only locks further down the list.

    1. The engine's lock (SeparationEngine): the job table, the next job id, the
       cancel and erase lists and the engine node. Held for copies and swaps
       only; nothing is asked of a job under it, except that a new job is built.
    2. A job's delete lock (SeparationThread): held while the job's server jobs
       are deleted, which reads the job's addresses and the header.
    3. A job's state lock (JobRecord): everything the job has reached.
    4. The shared authorization's lock (SharedAuthorization): the header, its
       user, the refused header and the sign-out flag.
    5. The project cache's lock (ProjectCache) and the lock of the service
       behaviour in use (API::ServiceBehaviour): they never take another.

    Locks 1 to 3 are taken by trying, with a pause between tries (PatientLock):
    a plain sleep on the message and engine threads, a wait on its wake-up
    event on a job's thread, which gives up when the job must stop. Nothing
    holds a lock while it sends a request, except the delete lock.
*/

namespace engine
{

/** The one place where separation jobs live.

    A project queues a job for one separation type of its source and gets a
    job id back. The engine's thread runs the jobs strictly one at a time in id
    order, keeps the Authorization header that all its jobs share in step with
    the sign-in, asks the user to sign in when a job needs a token, and
    publishes the state of the current job into the "engine" node of the
    runtime tree. The project polls a job's state and takes finished results in.

    All public calls belong to the message thread. Register the engine as a
    change listener of the shared auth::Auth0: a sign-out during a job starts
    that job over.
*/
class SeparationEngine : public juce::Thread, public juce::ChangeListener
{
public:
    using Stems = SeparationThread::Stems;

    ~SeparationEngine() override;

    /** The engine, made (and its thread started) on first call. */
    static SeparationEngine& getInstance();

    /** The engine when it was made already, else nullptr. */
    static SeparationEngine* getInstanceWithoutCreating() noexcept;

    /** Adds the "engine" node under the root and starts publishing into it. */
    void bind (const KovraValueTree& root);

    /** Queues a job; throws exception::EngineInvalidType for a type that does not exist. */
    int queueSeparation (int projectId, int type, const juce::String& sourcePath,
                         const juce::String& resultDirectory);

    /** The next pass cancels the job. */
    void cancelSeparation (int jobId);

    /** The next pass drops every job of the project; their threads stop, their server jobs stay. */
    void removeProjectSeparations (int projectId);

    void setResultDirectory (int jobId, const juce::String& directory);

    /** The job's state; JobState::noSuchJob for an id that is not in the table. */
    int getSeparationState (int jobId) const;

    /** For a finished job, moves its files into its result directory and gives its stems, once;
        otherwise nothing. Throws exception::FileSystem when the directory cannot be made. */
    Stems getSeparationResults (int jobId);

    /** Ends the engine's thread and every job (the application is closing). */
    void stop();

    /** The header every job carries; any thread. */
    const SharedAuthorization& getAuthorization() const noexcept { return *authorization; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void run() override;

private:
    SeparationEngine();

    using JobTable = std::map<int, std::shared_ptr<SeparationThread>>;
    using JobList = std::vector<std::pair<int, std::shared_ptr<SeparationThread>>>;

    void stopJobs();
    void updateSeparations();
    void startQueuedJob (SeparationThread& job, EngineStatus& status);

    /** Acts on a started job's progress; false when the job has just finished. */
    bool followRunningJob (SeparationThread& job, EngineStatus& status);
    void cancelRequestedJobs();
    void eraseRequestedProjects();
    bool setAuthorizationHeader (SeparationThread& job);
    void requestLogIn();
    void postStatus (const EngineStatus& status);
    void publishStatus (const EngineStatus& status);

    std::shared_ptr<SeparationThread> findJob (int jobId) const;
    JobList copyJobs() const;
    bool isBound() const;
    PatientLock lockEngine() const;

    const std::shared_ptr<SharedAuthorization> authorization = std::make_shared<SharedAuthorization>();

    // Guarded by the engine's lock.
    mutable juce::CriticalSection lock;
    juce::ValueTree engineNode;
    JobTable jobs;
    int nextJobId = 0;
    std::vector<int> cancelList;
    std::vector<int> eraseList;

    std::unique_ptr<KovraValueTree> root; // message thread only
    bool logInRequested = false;          // engine thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeparationEngine)
};

} // namespace engine
