#pragma once

#include "foundation/tree/KovraValueTree.h"
#include "service/engine/EngineStatus.h"
#include "service/engine/SeparationThread.h"

#include <juce_events/juce_events.h>
#include <map>
#include <memory>

namespace engine
{

/** The one place where separation jobs live.

    A project queues a job for one separation type of its source and gets a
    job id back. The engine's thread runs the jobs strictly one at a time in id
    order, keeps the process-wide Authorization header in step with the
    sign-in, asks the user to sign in when a job needs a token, and publishes
    the state of the current job into the "engine" node of the runtime tree.
    The project polls a job's state and takes finished results in.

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

    /** The job's state; 8 for an id that is not in the table. */
    int getSeparationState (int jobId) const;

    /** For a finished job, moves its files into its result directory and gives its stems, once;
        otherwise nothing. Throws exception::FileSystem when the directory cannot be made. */
    Stems getSeparationResults (int jobId);

    /** Ends the engine's thread and every job (the application is closing). */
    void stop();

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void run() override;

private:
    SeparationEngine();

    using JobTable = std::map<int, std::shared_ptr<SeparationThread>>;

    void updateSeparations();
    void cancelRequestedJobs();
    void eraseRequestedProjects();
    bool setAuthorizationHeader (SeparationThread& job);
    void requestLogIn();
    void postStatus (const EngineStatus& status);
    void publishStatus (const EngineStatus& status);
    void setAuthChanged (bool changed);
    bool isAuthChanged() const;

    std::shared_ptr<SeparationThread> findJob (int jobId) const;
    std::vector<std::pair<int, std::shared_ptr<SeparationThread>>> copyJobs() const;
    bool isBound() const;

    mutable juce::CriticalSection bindLock;
    juce::ValueTree engineNode;
    std::unique_ptr<KovraValueTree> root; // message thread only

    mutable juce::CriticalSection tableLock;
    JobTable jobs;
    int nextJobId = 0;

    juce::CriticalSection cancelLock;
    std::vector<int> cancelList;

    juce::CriticalSection eraseLock;
    std::vector<int> eraseList;

    mutable juce::CriticalSection authLock;
    bool authChanged = false;

    bool logInRequested = false; // engine thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeparationEngine)
};

} // namespace engine
