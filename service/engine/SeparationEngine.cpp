#include "service/engine/SeparationEngine.h"

#include "foundation/exceptions/Exceptions.h"
#include "foundation/session/Session.h"
#include "foundation/tree/Identifiers.h"
#include "service/Separation.h"
#include "service/ServiceBehaviour.h"
#include "service/auth/Auth0.h"
#include "service/auth/TokenStore.h"

#include <algorithm>
#include <stdexcept>

namespace engine
{

namespace
{
constexpr int passIntervalMs = 25;
constexpr int stopWaitMs = 300;
constexpr int stopGraceMs = 5000;
const char* const engineFolderName = "engine";

/** The engine once made; message thread only. */
SeparationEngine* madeEngine = nullptr;
} // namespace

SeparationEngine::SeparationEngine() : juce::Thread ("SeparationEngineThread")
{
    startThread();
}

SeparationEngine::~SeparationEngine()
{
    madeEngine = nullptr;

    // At the program's exit, when the message thread may be gone already.
    stopJobs();
}

SeparationEngine& SeparationEngine::getInstance()
{
    JUCE_ASSERT_MESSAGE_THREAD

    static SeparationEngine engine;
    madeEngine = &engine;
    return engine;
}

SeparationEngine* SeparationEngine::getInstanceWithoutCreating() noexcept
{
    return madeEngine;
}

PatientLock SeparationEngine::lockEngine() const
{
    return PatientLock (lock, PatientLock::sleepFor (API::ServiceBehaviour::get()->getTiming().lockRetryMs));
}

void SeparationEngine::bind (const KovraValueTree& rootHandle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (rootHandle.tree.getType() != ids::root)
        throw std::invalid_argument ("SeparationEngine : invalid parent name");

    const auto node = KovraValueTree::createChild (ids::engine, rootHandle);
    root = std::make_unique<KovraValueTree> (rootHandle);

    {
        const auto engineLock = lockEngine();
        engineNode = node;
    }

    EngineStatus status;
    status.node = node;
    publishStatus (status);

    if (! isThreadRunning())
        startThread();

    notify();
}

bool SeparationEngine::isBound() const
{
    const auto engineLock = lockEngine();
    return engineNode.isValid();
}

//==============================================================================
int SeparationEngine::queueSeparation (int projectId, int type, const juce::String& sourcePath,
                                       const juce::String& resultDirectory)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (type < 0 || type >= separations::getSeparationTypeCount())
        throw exception::EngineInvalidType ("Can't queue separation for unknown type : " +
                                            juce::String (type));

    juce::File sessionFolder;

    try
    {
        sessionFolder = getSessionFolder();
    }
    catch (const exception::FileSystem& failure)
    {
        // A run without a working folder of its own cannot take a job; the project reports it.
        throw exception::Engine (failure.getMessage());
    }

    const auto engineLock = lockEngine();
    const auto id = nextJobId;
    const auto workDirectory = sessionFolder.getChildFile (engineFolderName).getChildFile (juce::String (id));

    jobs[id] = std::make_shared<SeparationThread> (type, projectId, workDirectory.getFullPathName(),
                                                   resultDirectory, sourcePath, authorization);
    ++nextJobId;
    return id;
}

void SeparationEngine::cancelSeparation (int jobId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto engineLock = lockEngine();
    cancelList.push_back (jobId);
}

void SeparationEngine::removeProjectSeparations (int projectId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto engineLock = lockEngine();
    eraseList.push_back (projectId);
}

void SeparationEngine::setResultDirectory (int jobId, const juce::String& directory)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (const auto job = findJob (jobId))
        job->setResultDirectory (juce::File (directory));
}

int SeparationEngine::getSeparationState (int jobId) const
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto job = findJob (jobId);
    return job != nullptr ? job->getState() : JobState::noSuchJob;
}

SeparationEngine::Stems SeparationEngine::getSeparationResults (int jobId)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The second reference keeps the job alive while its files move, even if a pass drops it meanwhile.
    const auto job = findJob (jobId);
    return job != nullptr ? job->installResults() : Stems();
}

std::shared_ptr<SeparationThread> SeparationEngine::findJob (int jobId) const
{
    const auto engineLock = lockEngine();
    const auto found = jobs.find (jobId);
    return found != jobs.end() ? found->second : nullptr;
}

SeparationEngine::JobList SeparationEngine::copyJobs() const
{
    const auto engineLock = lockEngine();
    return {jobs.begin(), jobs.end()};
}

void SeparationEngine::stop()
{
    JUCE_ASSERT_MESSAGE_THREAD

    stopJobs();
}

void SeparationEngine::stopJobs()
{
    signalThreadShouldExit();
    notify();

    // Every job starts winding down at once, so the waits below overlap.
    for (const auto& [id, job] : copyJobs())
        job->signalThreadShouldExit();

    // Everything the engine thread waits on gives up when it is asked to exit;
    // the grace period only guards against a machine that is very busy.
    if (! waitForThreadToExit (stopWaitMs))
        waitForThreadToExit (stopGraceMs);

    stopThread (stopWaitMs);

    JobTable leaving;

    {
        const auto engineLock = lockEngine();
        leaving.swap (jobs);
        eraseList.clear();
    }

    // Destroyed here, outside the engine's lock: each stops its own thread.
    leaving.clear();
}

void SeparationEngine::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::SharedResourcePointer<auth::Auth0> auth;

    if (source == &*auth && ! auth->isLoggedIn())
        authorization->noteSignOut();
}

//==============================================================================
void SeparationEngine::run()
{
    while (! isBound())
    {
        wait (passIntervalMs);

        if (threadShouldExit())
            return;
    }

    while (! threadShouldExit())
    {
        wait (passIntervalMs);

        if (threadShouldExit())
            return;

        updateSeparations();
    }
}

void SeparationEngine::updateSeparations()
{
    EngineStatus status;

    {
        const auto engineLock = lockEngine();
        status.node = engineNode;
    }

    cancelRequestedJobs();
    eraseRequestedProjects();

    int active = 0;

    for (const auto& [id, job] : copyJobs())
    {
        if (threadShouldExit())
            return;

        const auto state = job->getState();

        if (state > JobState::downloading)
            continue;

        if (state == JobState::queued)
        {
            if (active != 0)
            {
                ++status.pendingCount;
                continue;
            }

            startQueuedJob (*job, status);
        }

        ++active;

        if (! followRunningJob (*job, status))
            --active;

        status.state = job->getState();
        status.progression = job->getProgress();
        status.projectId = job->getProjectId();
        status.separationTypeUid = job->getSeparationType();
    }

    status.working = active != 0;
    postStatus (status);
}

void SeparationEngine::startQueuedJob (SeparationThread& job, EngineStatus& status)
{
    // A sign-out noted while no job ran leaves nothing to start over.
    authorization->takeSignOut();

    if (! authorization->hasHeader() && ! setAuthorizationHeader (job))
        status.waiting = true;

    job.start();
}

bool SeparationEngine::followRunningJob (SeparationThread& job, EngineStatus& status)
{
    if (authorization->takeSignOut())
    {
        // Signed out mid-job: the job starts over and waits for the next sign-in,
        // which the user gives when they choose to.
        job.restart();
        logInRequested = true;
        return true;
    }

    if (job.isWorking())
        return true;

    if (job.markFinishedIfDone())
        return false;

    status.waiting = true;

    if (! logInRequested)
    {
        requestLogIn();
        logInRequested = true;
    }
    else if (setAuthorizationHeader (job))
    {
        logInRequested = false;
    }

    return true;
}

void SeparationEngine::cancelRequestedJobs()
{
    std::vector<int> listed;

    {
        const auto engineLock = lockEngine();
        listed.swap (cancelList);
    }

    for (const auto id : listed)
        if (const auto job = findJob (id))
            job->cancel();
}

void SeparationEngine::eraseRequestedProjects()
{
    std::vector<int> projects;
    std::vector<std::shared_ptr<SeparationThread>> leaving;

    {
        const auto engineLock = lockEngine();
        projects.swap (eraseList);

        for (auto it = jobs.begin(); it != jobs.end();)
        {
            if (std::find (projects.begin(), projects.end(), it->second->getProjectId()) != projects.end())
            {
                leaving.push_back (std::move (it->second));
                it = jobs.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    // Destroyed here, outside the engine's lock: each stops its own thread.
}

bool SeparationEngine::setAuthorizationHeader (SeparationThread& job)
{
    // Read once: a token may expire between two readings, and an empty one
    // must never make a header.
    const auto token = auth::getStoredAccessToken();

    if (token.isEmpty())
        return false;

    const auto header = SharedAuthorization::makeHeader (token);

    // The service has turned this token down already; only a new sign-in helps.
    if (authorization->isRefused (header))
        return false;

    job.setAuthorizationHeader (header);
    return true;
}

void SeparationEngine::requestLogIn()
{
    // The sign-in belongs to the message thread: it opens the browser through
    // components and starts a sign-in whose state only that thread writes.
    juce::MessageManager::callAsync (
        [shared = authorization]
        {
            juce::SharedResourcePointer<auth::Auth0> auth;

            // A token that the service refused while it is still valid here would be
            // handed straight back: forget it, so the sign-in opens.
            if (shared->isRefused (SharedAuthorization::makeHeader (auth::getStoredAccessToken())))
                auth->logOut();

            auth->getAccessToken();
        });
}

void SeparationEngine::postStatus (const EngineStatus& status)
{
    juce::MessageManager::callAsync ([this, status] { publishStatus (status); });
}

void SeparationEngine::publishStatus (const EngineStatus& status)
{
    auto node = status.node;
    auto projectId = status.projectId;

    // Looked up without raising: a status without a job comes every 25 ms.
    const auto projectNode =
        root != nullptr
            ? KovraValueTree::findDescendant (
                  root->tree, KovraValueTree::withIndexPrefix (*root, projectId).prefix.toString() +
                                  ids::project.toString())
            : juce::ValueTree();

    if (! projectNode.isValid())
        projectId = -1;

    // Plain property writes: listeners hear only of values that changed.
    node.setProperty (ids::projectId, projectId, nullptr);
    node.setProperty (ids::pendingCount, status.pendingCount, nullptr);
    node.setProperty (ids::progression, status.progression, nullptr);
    node.setProperty (ids::separationTypeUid, status.separationTypeUid, nullptr);
    node.setProperty (ids::state, status.state, nullptr);
    node.setProperty (ids::working, status.working, nullptr);
    node.setProperty (ids::waiting, status.waiting, nullptr);
}

} // namespace engine
