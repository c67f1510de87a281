#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/errors/ErrorLog.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/tree/Identifiers.h"
#include "service/auth/Auth0.h"
#include "service/auth/TokenStore.h"
#include "service/engine/SeparationEngine.h"
#include "support/EnumPrinters.h"
#include "support/service/engine/EngineTestSupport.h"

#include <atomic>
#include <utility>

using engine::JobState;
using engine::SeparationEngine;
using engine::SeparationThread;
using engine_test::ServiceFixture;
using test_support::pumpMessagesFor;
using test_support::pumpMessagesUntil;

namespace
{
/** Keeps every value a property of the engine node takes, in order. */
struct NodeRecorder : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        values[property].add (node[property]);
    }

    // Looking up a property that never changed adds an empty array, so a test may ask for it
    // without checking first.
    std::map<juce::Identifier, juce::Array<juce::var>> values;
};

/** Catches what the framework writes to its log, such as a thread killed by force. */
struct LogRecorder : juce::Logger
{
    void logMessage (const juce::String& message) override { text << message << "\n"; }
    juce::String text;
};

class SeparationEngineTest : public ServiceFixture
{
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        // Auth0 may call this from more than one thread, which is why the counters are atomic.
        auth->setLogInRequestCallback (
            [this]
            {
                ++signInRequests;

                if (! juce::MessageManager::existsAndIsCurrentThread())
                    ++signInRequestsOffTheMessageThread;
            });
        // Without this link a job waiting for a token would not hear of the sign-in.
        auth->addChangeListener (&engine());

        for (int project = 1; project <= 3; ++project)
            rootTree.appendChild (juce::ValueTree (juce::String (project) + "_project"), nullptr);

        // bind has to come before engineNode is called, since it puts the engine node into the
        // tree.
        engine().bind (KovraValueTree (rootTree));
        // JUCE ties listeners to the ValueTree object they were added to, not to the data behind
        // it. The object is therefore kept, so that TearDown can remove the recorder from the same
        // one.
        observedNode = engineNode();
        // Added after bind, so the recorder holds only later changes and not the starting values.
        observedNode.addListener (&recorder);
    }

    void TearDown() override
    {
        // The engine stops first, so no job is still at work while the listeners and the callback
        // are taken away.
        engine().stop();
        observedNode.removeListener (&recorder);
        auth->removeChangeListener (&engine());
        // The callback captures this fixture, and the shared Auth0 object may live on after it.
        auth->setLogInRequestCallback (nullptr);
        ServiceFixture::TearDown();
    }

    static SeparationEngine& engine() { return SeparationEngine::getInstance(); }

    juce::ValueTree engineNode() const { return rootTree.getChildWithName (ids::engine); }

    /** Stores a token as a finished browser sign-in does, and tells the listeners. */
    juce::String signIn (const juce::String& user)
    {
        // Every sign-in gets a token of its own, as it does from the identity provider.
        const auto expiry = juce::Time::currentTimeMillis() / 1000 + 3600;
        // Two sign-ins of one user in the same second share user and expiry, so the counter in
        // "jti" is what makes their tokens differ.
        const auto token =
            auth_test::makeToken ("{\"sub\":\"" + user + "\",\"exp\":" + juce::String (expiry) +
                                  ",\"jti\":" + juce::String (++signIns) + "}");
        auth::storeAccessToken (token);
        // The message is delivered later, so the engine learns of the sign-in at the next pumping.
        auth->sendChangeMessage();
        return token;
    }

    int queue (int project, int type)
    {
        return engine().queueSeparation (project, type, source.getFullPathName(),
                                         resultFolder (project, type).getFullPathName());
    }

    // The state is sampled, so one that passes between two looks is missed. Wait only for states
    // that last, or hold the job there with a slow reply or many polls.
    bool waitForState (int jobId, int state)
    {
        return pumpMessagesUntil ([&] { return engine().getSeparationState (jobId) == state; });
    }

    // Gives the position in the request log, or -1 if the line is absent; a greater number means a
    // later request.
    int indexOf (const juce::String& line) const { return requestLines().indexOf (line); }

    auth_test::ScopedSettings settings;
    juce::SharedResourcePointer<auth::Auth0> auth;
    juce::ValueTree rootTree{ids::root};
    NodeRecorder recorder;
    juce::ValueTree observedNode;
    std::atomic<int> signInRequests{0};
    std::atomic<int> signInRequestsOffTheMessageThread{0};
    int signIns = 0;
};
} // namespace

TEST_F (SeparationEngineTest, StartsWithAnEmptyStatusAndRefusesWhatItCannotRun)
{
    const auto node = engineNode();
    ASSERT_TRUE (node.isValid());
    EXPECT_EQ ((int)node[ids::projectId], -1);
    EXPECT_EQ ((int)node[ids::pendingCount], 0);
    EXPECT_EQ ((double)node[ids::progression], 0.0);
    EXPECT_EQ ((int)node[ids::separationTypeUid], 0);
    // With no job at work the node shows the state noSuchJob and the project -1.
    EXPECT_EQ ((int)node[ids::state], JobState::noSuchJob);
    EXPECT_FALSE ((bool)node[ids::working]);
    EXPECT_FALSE ((bool)node[ids::waiting]);

    EXPECT_THROW (engine().bind (KovraValueTree (juce::ValueTree ("1_project"))), std::invalid_argument);

    try
    {
        queue (1, 5);
        ADD_FAILURE() << "type 5 was queued";
    }
    catch (const exception::EngineInvalidType& failure)
    {
        EXPECT_STREQ (failure.what(), "Can't queue separation for unknown type : 5");
    }

    EXPECT_EQ (engine().getSeparationState (0), JobState::noSuchJob);
    EXPECT_EQ (queue (1, 1), 0) << "a refused type uses no id";
    // The job exists but has not finished, so its results are empty and asking for them does no
    // harm to it.
    EXPECT_TRUE (engine().getSeparationResults (0).empty());
    EXPECT_TRUE (waitForState (0, JobState::waitingForToken));
}

TEST_F (SeparationEngineTest, QueuedJobsRunOneAfterTheOther)
{
    signIn ("user-1");
    const auto first = queue (1, 1);
    const auto second = queue (2, 3);

    ASSERT_TRUE (waitForState (first, JobState::finished));
    ASSERT_TRUE (waitForState (second, JobState::finished));
    EXPECT_TRUE (reports.empty());

    // The second job's upload begins after the first job's last file.
    const auto uploads = requestsTo ("GET", "/v2/");
    ASSERT_EQ (uploads.size(), 2);
    EXPECT_GT (
        indexOf ("GET /v2/user-1/" + uploads[1]["path"].toString().fromLastOccurrenceOf ("/", false, false)),
        indexOf ("GET /storage/1-stemless"));
    // While the first job ran, the second was the one pending.
    EXPECT_TRUE (recorder.values[ids::pendingCount].contains (1));
    EXPECT_EQ (recorder.values[ids::projectId].getFirst(), juce::var (1));
    EXPECT_TRUE (recorder.values[ids::projectId].contains (2));

    const SeparationThread::Stems expected{{"voice.wav", 0}, {"other.wav", 4}};
    // Fetching the results of a finished job hands them over: its state becomes installed, and a
    // second call returns nothing.
    EXPECT_EQ (engine().getSeparationResults (first), expected);
    EXPECT_TRUE (resultFolder (1, 1).getChildFile ("voice.wav").existsAsFile());
    EXPECT_TRUE (resultFolder (1, 1).getChildFile ("other.wav").existsAsFile());
    EXPECT_EQ (engine().getSeparationState (first), JobState::installed);
    EXPECT_TRUE (engine().getSeparationResults (first).empty());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return (int)engineNode()[ids::state] == JobState::noSuchJob; }));
    EXPECT_FALSE ((bool)engineNode()[ids::working]);
}

TEST_F (SeparationEngineTest, WithoutATokenTheJobWaitsAndTheSignInOpensOnce)
{
    const auto id = queue (1, 1);
    // All three values are checked in one look, because a job that waits for a token counts as
    // both waiting and working.
    ASSERT_TRUE (pumpMessagesUntil (
        [&]
        {
            const auto node = engineNode();
            return (int)node[ids::state] == JobState::waitingForToken && (bool)node[ids::waiting] &&
                   (bool)node[ids::working];
        }));

    // Longer than the first request needs, so that a repeated sign-in request would be counted.
    pumpMessagesFor (300);
    EXPECT_EQ (signInRequests.load(), 1);
    EXPECT_EQ (signInRequestsOffTheMessageThread.load(), 0) << "the sign-in opens on the message thread";
    EXPECT_TRUE (standIn.getRequests().isEmpty());

    signIn ("user-1");
    ASSERT_TRUE (waitForState (id, JobState::finished));
    EXPECT_EQ (signInRequests.load(), 1);
}

TEST_F (SeparationEngineTest, SigningOutMidUploadStartsTheJobOverForTheNextSignIn)
{
    // The second sign-in is once by the same user and once by another; the upload path must follow
    // whoever signed in last.
    for (const juce::String user : {"user-1", "user-2"})
    {
        SCOPED_TRACE (user);
        signIn ("user-1");
        // The 30-second reply keeps the upload open, so the sign-out falls in the middle of it.
        standIn.setReply ("PUT", "/upload/*", "{\"status\": 200, \"delay_ms\": 30000}");
        // The request log is not emptied between the rounds, so each round counts from here.
        const auto uploadsBefore = requestsTo ("GET", "/v2/").size();
        const auto id = queue (1, 2);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return requestsTo ("GET", "/v2/").size() > uploadsBefore; }));
        ASSERT_TRUE (waitForState (id, JobState::uploading));
        pumpMessagesFor (100);

        auth->logOut();
        ASSERT_TRUE (pumpMessagesUntil (
            [&]
            {
                return engine().getSeparationState (id) == JobState::waitingForToken &&
                       (bool)engineNode()[ids::waiting];
            }));
        pumpMessagesFor (100);
        // A user who signed out on purpose is not asked to sign in again, unlike one who queues a
        // job without a token.
        EXPECT_EQ (signInRequests.load(), 0) << "the sign-in waits for the user";

        // Clears the slow reply; otherwise the restarted upload would hang as well.
        standIn.setRoutes ("[]");
        signIn (user);
        ASSERT_TRUE (waitForState (id, JobState::finished));

        const auto uploads = requestsTo ("GET", "/v2/");
        // Each round begins two uploads: the one broken off and the one started over.
        EXPECT_EQ (uploads.size(), uploadsBefore + 2);
        EXPECT_TRUE (uploads.getLast()["path"].toString().startsWith ("/v2/" + user + "/"));
        engine().removeProjectSeparations (1);
        ASSERT_TRUE (waitForState (id, JobState::noSuchJob));
    }
}

// A Spanish user reads the whole failure in Spanish: its status stays a number, nothing of it English.
TEST_F (SeparationEngineTest, ARefusedUploadIsToldWholeInTheUsersLanguage)
{
    showFailureReports();
    // setCurrentMappings takes ownership of the new object and deletes it when the mappings are
    // replaced.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        juce::File (KZ_TEST_SOURCE_DIR).getSiblingFile ("resources/translations/spanish.txt"), false));
    standIn.setRoutes ("[{\"method\": \"PUT\", \"path\": \"/upload/*\", \"replies\": [{\"status\": 403}]}]");
    signIn ("user-1");

    const auto refused = queue (1, 1);
    // The checks in this test are non-fatal on purpose: an ASSERT would return early and leave the
    // Spanish texts in place for later tests.
    EXPECT_TRUE (waitForState (refused, JobState::failed));

    const auto shown = [] { return UI::MessageDisplayer::getInstance()->getDialog (0); };
    EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return shown() != nullptr; }));

    if (auto* dialog = shown())
    {
        EXPECT_EQ (dialog->getView()->getMessageLabel().getText(),
                   "Error al subir el archivo\nRespuesta HTTP : 403");
    }

    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

TEST_F (SeparationEngineTest, ARefusedUploadFailsItsJobWithAWarningAndTheNextJobStarts)
{
    showFailureReports();
    // Only text beyond this length was written during the test, so older log entries cannot
    // satisfy the last check.
    const auto logBefore = error_handler::readErrorLog().length();
    // The replies are used in turn: the first upload gets 403, and the next one passes on to the
    // normal service.
    standIn.setRoutes ("[{\"method\": \"PUT\", \"path\": \"/upload/*\", \"replies\": [{\"status\": 403}, "
                       "{\"pass\": true}]}]");
    signIn ("user-1");

    const auto refused = queue (1, 1);
    const auto next = queue (2, 1);
    ASSERT_TRUE (waitForState (refused, JobState::failed));
    ASSERT_TRUE (waitForState (next, JobState::finished));

    // The box tells the status on a line of its own; the log keeps the failure's own text.
    const auto text = juce::String ("Error uploading file\n HTPP response : 403");
    auto* dialog = UI::MessageDisplayer::getInstance()->getDialog (0);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), "Warning");
    EXPECT_EQ (dialog->getView()->getMessageLabel().getText(), "Error uploading file\nHTPP response : 403");
    // One box only: the second job went well and has nothing to report.
    EXPECT_EQ (UI::MessageDisplayer::getInstance()->getDialog (1), nullptr);
    EXPECT_TRUE (error_handler::readErrorLog().substring (logBefore).contains (text.replace ("\n", "\r\n")));
}

TEST_F (SeparationEngineTest, RemovingAProjectMidPollDropsItsJob)
{
    // At 20 ms a poll, 100000 polls last over half an hour, so the job cannot finish by itself
    // during the test.
    standIn.setServiceOptions ("{\"running_polls\": 100000}");
    signIn ("user-1");
    const auto id = queue (1, 0);
    ASSERT_TRUE (waitForState (id, JobState::processing));

    engine().removeProjectSeparations (1);
    ASSERT_TRUE (waitForState (id, JobState::noSuchJob));

    // The job leaves the list before its thread is stopped, so a poll already on its way may still
    // arrive; after that the count must stand still (a running job polls every 20 ms).
    auto polls = requestsTo ("GET", "/api/jobs/").size();

    for (int wait = 0; wait < 20; ++wait)
    {
        pumpMessagesFor (100);
        // exchange puts the new count into polls and returns the old one. Equal values mean that
        // no poll came during the last 100 ms; the loop gives up after 20 rounds, about 2 seconds.
        const auto before = std::exchange (polls, requestsTo ("GET", "/api/jobs/").size());

        if (before == polls)
            break;
    }

    // Ten poll intervals more, in which a job still running would show up.
    pumpMessagesFor (200);
    EXPECT_EQ (requestsTo ("GET", "/api/jobs/").size(), polls) << "the job's thread has stopped";
    EXPECT_TRUE (requestsTo ("DELETE", "/").isEmpty());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (int)engineNode()[ids::projectId] == -1; }));
}

TEST_F (SeparationEngineTest, ATokenTheServiceRefusesAsksForOneNewSignIn)
{
    // The refusal comes once at the first request of a job and once in the middle of its polling.
    for (const bool whilePolling : {false, true})
    {
        SCOPED_TRACE (whilePolling ? "while polling" : "at the upload");
        signInRequests = 0;
        // 40 polls of 20 ms keep the job in processing for about 0.8 seconds, enough to change the
        // service's mind meanwhile.
        standIn.setServiceOptions ("{\"running_polls\": 40}");
        const auto token = signIn ("user-1");

        // Both the stored token and the one a running job holds are turned down.
        auto refuse = [&]
        {
            const auto held =
                engine().getAuthorization().getHeader().fromFirstOccurrenceOf ("Bearer ", false, false);
            standIn.setServiceOptions ("{\"running_polls\": 40, \"refused_tokens\": [\"" + token + "\", \"" +
                                       held + "\"]}");
        };

        // Here the token has to be refused before the job is queued, or the upload could get
        // through first.
        if (! whilePolling)
            refuse();

        const auto id = queue (1, 1 + (whilePolling ? 1 : 0));

        if (whilePolling)
        {
            ASSERT_TRUE (waitForState (id, JobState::processing));
            refuse();
        }

        ASSERT_TRUE (pumpMessagesUntil ([&] { return signInRequests.load() == 1; }));
        // Taken once the sign-in was requested; from then on the number must stand still until a
        // new token arrives.
        const auto requests = standIn.getRequests().size();
        pumpMessagesFor (300);
        EXPECT_EQ (signInRequests.load(), 1);
        EXPECT_EQ (signInRequestsOffTheMessageThread.load(), 0);
        EXPECT_EQ (standIn.getRequests().size(), requests) << "no request repeats the refused token";
        // The refused token no longer counts as a sign-in, though it has not expired.
        EXPECT_FALSE (auth->isLoggedIn());

        // This token has its own "jti" and so is not on the refused list; the same job then runs
        // to its end without being queued again.
        signIn ("user-1");
        ASSERT_TRUE (waitForState (id, JobState::finished));
        engine().removeProjectSeparations (1);
        ASSERT_TRUE (waitForState (id, JobState::noSuchJob));
    }
}

TEST_F (SeparationEngineTest, StopDuringATransferEndsEveryThreadWithoutForce)
{
    LogRecorder log;
    // JUCE does not take ownership of the logger, so it is unset again before the local object
    // goes away.
    juce::Logger::setCurrentLogger (&log);
    standIn.setReply ("PUT", "/upload/*", "{\"status\": 200, \"delay_ms\": 30000}");
    signIn ("user-1");
    const auto id = queue (1, 0);
    // Waits for the PUT itself, so that stop meets a transfer whose reply is 30 seconds away.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! requestsTo ("PUT", "/upload/").isEmpty(); }));

    const auto started = juce::Time::getMillisecondCounter();
    engine().stop();
    // The duration goes into the test report only and is not checked.
    RecordProperty ("stop_ms", (int)(juce::Time::getMillisecondCounter() - started));
    juce::Logger::setCurrentLogger (nullptr);

    EXPECT_FALSE (engine().isThreadRunning());
    // Stopping also drops the jobs, so the id is no longer known.
    EXPECT_EQ (engine().getSeparationState (id), JobState::noSuchJob);
    // JUCE logs this text when a thread does not end within its time limit and is killed; its
    // absence shows that the threads ended by themselves.
    EXPECT_FALSE (log.text.contains ("killing thread by force")) << log.text;
}
