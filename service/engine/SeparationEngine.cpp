#include "service/engine/SeparationEngine.h"

#include "foundation/session/Session.h"
#include "foundation/tree/Identifiers.h"
#include "service/Separation.h"
#include "service/auth/Auth0.h"
#include "service/auth/TokenStore.h"
#include "service/engine/PatientLock.h"

#include <algorithm>
#include <stdexcept>

namespace engine
{

namespace
{
constexpr int passIntervalMs = 25;
constexpr int lockRetryMs = 10;
constexpr int stopWaitMs = 300;
constexpr int stopGraceMs = 5000;
constexpr int lastRunningState = SeparationThread::downloading;
const char* const engineFolderName = "engine";

juce::String makeHeader (const juce::String& token)
{
    return "Authorization: Bearer " + token;
}

PatientLock::Pause sleepBetweenTries()
{
    return PatientLock::sleepFor (lockRetryMs);
}
} // namespace

SeparationEngine::SeparationEngine() : juce::Thread ("SeparationEngineThread")
{
    startThread();
}

SeparationEngine::~SeparationEngine()
{
    stop();
}

SeparationEngine& SeparationEngine::getInstance()
{
    static SeparationEngine engine;
    return engine;
}

void SeparationEngine::bind (const KovraValueTree& rootHandle)
{
    if (rootHandle.tree.getType() != ids::root)
        throw std::invalid_argument ("SeparationEngine : invalid parent name");

    const auto node = KovraValueTree::createChild (ids::engine.toString(), rootHandle);
    root = std::make_unique<KovraValueTree> (rootHandle);

    {
        const juce::ScopedLock lock (bindLock);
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
    const juce::ScopedLock lock (bindLock);
    return engineNode.isValid();
}

//==============================================================================
int SeparationEngine::queueSeparation (int projectId, int type, const juce::String& sourcePath,
                                       const juce::String& resultDirectory)
{
    if (type < 0 || type >= separations::getSeparationTypeCount())
        throw exception::EngineInvalidType ("Can't queue separation for unknown type : " +
                                            juce::String (type));

    const PatientLock lock (tableLock, sleepBetweenTries());
    const auto id = nextJobId;
    const auto workDirectory =
        getSessionFolder().getChildFile (engineFolderName).getChildFile (juce::String (id));

    jobs[id] = std::make_shared<SeparationThread> (type, projectId, workDirectory.getFullPathName(),
                                                   resultDirectory, sourcePath);
    ++nextJobId;
    return id;
}

void SeparationEngine::cancelSeparation (int jobId)
{
    const PatientLock lock (cancelLock, sleepBetweenTries());
    cancelList.push_back (jobId);
}

void SeparationEngine::removeProjectSeparations (int projectId)
{
    const PatientLock lock (eraseLock, sleepBetweenTries());
    eraseList.push_back (projectId);
}

void SeparationEngine::setResultDirectory (int jobId, const juce::String& directory)
{
    if (const auto job = findJob (jobId))
        job->setResultDirectory (juce::File (directory));
}

int SeparationEngine::getSeparationState (int jobId) const
{
    const auto job = findJob (jobId);
    return job != nullptr ? job->getState() : SeparationThread::noSuchJob;
}

SeparationEngine::Stems SeparationEngine::getSeparationResults (int jobId)
{
    // The second reference keeps the job alive while its files move, even if a pass drops it meanwhile.
    const auto job = findJob (jobId);
    return job != nullptr ? job->installResults() : Stems();
}

std::shared_ptr<SeparationThread> SeparationEngine::findJob (int jobId) const
{
    const PatientLock lock (tableLock, sleepBetweenTries());
    const auto found = jobs.find (jobId);
    return found != jobs.end() ? found->second : nullptr;
}

std::vector<std::pair<int, std::shared_ptr<SeparationThread>>> SeparationEngine::copyJobs() const
{
    const PatientLock lock (tableLock, sleepBetweenTries());
    return {jobs.begin(), jobs.end()};
}

void SeparationEngine::stop()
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
        const PatientLock lock (tableLock, sleepBetweenTries());
        leaving.swap (jobs);
    }

    leaving.clear();

    const PatientLock lock (eraseLock, sleepBetweenTries());
    eraseList.clear();
}

void SeparationEngine::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    juce::SharedResourcePointer<auth::Auth0> auth;

    if (source == &*auth && ! auth->isLoggedIn() && SeparationThread::hasAuthorizationHeader())
        setAuthChanged (true);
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
        const juce::ScopedLock lock (bindLock);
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

        if (state > lastRunningState)
            continue;

        if (state == SeparationThread::queued)
        {
            if (active != 0)
            {
                ++status.pendingCount;
                continue;
            }

            if (isAuthChanged())
            {
                SeparationThread::clearAuthorizationHeader();
                setAuthChanged (false);
            }

            if (! SeparationThread::hasAuthorizationHeader() && ! setAuthorizationHeader (*job))
                status.waiting = true;

            job->start();
        }

        ++active;

        if (isAuthChanged())
        {
            // Signed out mid-job: the job starts over and waits for the next sign-in,
            // which the user gives when they choose to.
            SeparationThread::clearAuthorizationHeader();
            job->restart();
            setAuthChanged (false);
            logInRequested = true;
        }
        else if (job->isWorking())
        {
        }
        else if (job->markFinishedIfDone())
        {
            --active;
        }
        else
        {
            status.waiting = true;

            if (! logInRequested)
            {
                requestLogIn();
                logInRequested = true;
            }
            else if (setAuthorizationHeader (*job))
            {
                logInRequested = false;
            }
        }

        status.state = job->getState();
        status.progression = job->getProgress();
        status.projectId = job->getProjectId();
        status.separationTypeUid = job->getSeparationType();
    }

    status.working = active != 0;
    postStatus (status);
}

void SeparationEngine::cancelRequestedJobs()
{
    std::vector<int> listed;

    {
        const PatientLock lock (cancelLock, sleepBetweenTries());
        listed.swap (cancelList);
    }

    for (const auto id : listed)
        if (const auto job = findJob (id))
            job->cancel();
}

void SeparationEngine::eraseRequestedProjects()
{
    std::vector<int> projects;

    {
        const PatientLock lock (eraseLock, sleepBetweenTries());
        projects.swap (eraseList);
    }

    if (projects.empty())
        return;

    std::vector<std::shared_ptr<SeparationThread>> leaving;

    {
        const PatientLock lock (tableLock, sleepBetweenTries());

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

    // Destroyed here, outside the table's lock: each stops its own thread.
}

bool SeparationEngine::setAuthorizationHeader (SeparationThread& job)
{
    // Read once: a token may expire between two readings, and an empty one
    // must never make a header.
    const auto token = auth::getStoredAccessToken();

    if (token.isEmpty())
        return false;

    const auto header = makeHeader (token);

    // The service has turned this token down already; only a new sign-in helps.
    if (SeparationThread::isRefusedHeader (header))
        return false;

    job.setAuthorizationHeader (header);
    return true;
}

void SeparationEngine::requestLogIn()
{
    // The sign-in belongs to the message thread: it opens the browser through
    // components and starts a sign-in whose state only that thread writes.
    juce::MessageManager::callAsync (
        []
        {
            juce::SharedResourcePointer<auth::Auth0> auth;

            // A token that the service refused while it is still valid here would be
            // handed straight back: forget it, so the sign-in opens.
            if (SeparationThread::isRefusedHeader (makeHeader (auth::getStoredAccessToken())))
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

void SeparationEngine::setAuthChanged (bool changed)
{
    const PatientLock lock (authLock, sleepBetweenTries());
    authChanged = changed;
}

bool SeparationEngine::isAuthChanged() const
{
    const PatientLock lock (authLock, sleepBetweenTries());
    return authChanged;
}

} // namespace engine
