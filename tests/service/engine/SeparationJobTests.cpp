#include "service/engine/ProjectCache.h"
#include "service/engine/UploadName.h"
#include "support/EnumPrinters.h"
#include "support/TestEnvironment.h"
#include "support/service/engine/EngineTestSupport.h"

using engine::JobState;
using engine::SeparationThread;
using engine_test::ServiceFixture;
using test_support::pumpMessagesUntil;

namespace
{
// Adds job building, running and failure checking to the service fixture. GoogleTest makes a new
// fixture object for each test, so the authorization below is shared by the jobs of one test but
// not between tests.
class SeparationJobTest : public ServiceFixture
{
protected:
    // The id only selects the work folder, while project and type together select the result
    // folder. Two jobs for one project can so run with separate work files: makeJob (0, 0, 5) and
    // makeJob (1, 1, 5) share nothing on disk but the source. Mind the order of the three ints, as
    // the constructor takes the type before the project.
    std::unique_ptr<SeparationThread> makeJob (int id, int type, int project)
    {
        return std::make_unique<SeparationThread> (type, project, workFolder (id).getFullPathName(),
                                                   resultFolder (project, type).getFullPathName(),
                                                   source.getFullPathName(), authorization);
    }

    /** Starts the job signed in as user-1 and runs the message loop until it has done or failed. */
    bool run (SeparationThread& job)
    {
        // The header has to be set before the start, because the job's thread may send its first
        // request at once.
        job.setAuthorizationHeader (headerFor ("user-1"));
        job.start();
        // A failed job ends the wait with true as well. ASSERT_TRUE (run (...)) therefore only
        // proves that the job came to an end, and the caller still has to check how.
        return pumpMessagesUntil ([&] { return job.hasEndedWork() || job.getState() == JobState::failed; });
    }

    /** The sha256 the stand-in logged for each stored file it served, by path. */
    std::map<juce::String, juce::String> servedHashes() const
    {
        // A path served more than once keeps the hash of its last reply, since later log entries
        // overwrite earlier ones. The test with the cut-off body relies on this to compare its
        // file with the second, whole reply.
        std::map<juce::String, juce::String> hashes;

        for (const auto& request : requestsTo ("GET", "/storage/"))
            hashes[request["path"].toString()] = request["reply_sha256"].toString();

        return hashes;
    }

    // Expects the given text in the last report only; earlier reports, such as those of repeated
    // polls, are left for the caller to check. The ASSERT inside needs a function returning void,
    // and leaves just this helper when it fails, not the calling test.
    void expectFailure (SeparationThread& job, const juce::String& text)
    {
        // The state can already be failed while the final report is still on its way through the
        // message loop, hence the wait that follows these two checks.
        EXPECT_EQ (job.getState(), JobState::failed);
        EXPECT_FALSE (job.isWorking());
        // The phase's own report comes last, with the phase's message.
        ASSERT_TRUE (pumpMessagesUntil (
            [&] { return ! reports.empty() && reports.back().message.endsWith ("aborting separation"); }));
        EXPECT_EQ (reports.back().text, text);
    }

    // The pointer is const but the object is not, so jobs holding it see the same, changeable
    // authorization.
    const std::shared_ptr<engine::SharedAuthorization> authorization =
        std::make_shared<engine::SharedAuthorization>();
};
} // namespace

TEST_F (SeparationJobTest, FourStemsRunsItsPhasesAndDeliversTheServedFiles)
{
    auto job = makeJob (0, 0, 3);
    ASSERT_TRUE (run (*job));
    EXPECT_TRUE (reports.empty());
    EXPECT_DOUBLE_EQ (job->getProgress(), 1.0);

    // Presigned address, then the PUT, the four requests, the polls and per stem the redirect and the file.
    auto lines = requestLines();
    // How many polls there are, and where they fall between the other requests, depends on timing.
    // removeString takes out every occurrence, which leaves a sequence that can be compared in
    // exact order.
    lines.removeString ("GET /api/jobs/1");
    lines.removeString ("GET /api/jobs/2");
    lines.removeString ("GET /api/jobs/3");
    lines.removeString ("GET /api/jobs/4");
    // The object name is newly made for each upload, so it is read from the first request and then
    // expected in the ones that follow.
    const auto objectName = lines[0].fromLastOccurrenceOf ("/", false, false);

    EXPECT_TRUE (lines[0].startsWith ("GET /v2/user-1/")) << lines[0];
    // Each question mark stands for exactly one character, so this fixes the length of the name as
    // well as its extension.
    EXPECT_TRUE (objectName.matchesWildcard ("????????????????????????????????.wav", false)) << objectName;
    // The order is part of the check: all four POSTs go out before the first result is fetched,
    // and each stem's redirect is followed by its own file before the next stem begins.
    const juce::StringArray expected{"GET /v2/user-1/" + objectName,
                                     "PUT /upload/user-1/" + objectName,
                                     "POST /api/v4/vex/",
                                     "POST /api/v4/drumex/",
                                     "POST /api/v4/bassex/",
                                     "POST /api/v4/otherex/",
                                     "GET /api/results/1-stem",
                                     "GET /storage/1-stem",
                                     "GET /api/results/2-stem",
                                     "GET /storage/2-stem",
                                     "GET /api/results/3-stem",
                                     "GET /storage/3-stem",
                                     "GET /api/results/4-stem",
                                     "GET /storage/4-stem"};
    EXPECT_EQ (lines, expected);

    // Only the presigned address and the storage location go without the bearer token.
    const auto put = requestsTo ("PUT", "/upload/")[0];
    EXPECT_FALSE (put["headers"].hasProperty ("authorization"));
    EXPECT_EQ (put["body_sha256"].toString(), sha256Of (source));
    EXPECT_FALSE (requestsTo ("GET", "/storage/")[0]["headers"].hasProperty ("authorization"));
    EXPECT_TRUE (
        requestsTo ("POST", "/api/")[0]["headers"]["authorization"].toString().startsWith ("Bearer "));
    // The service is given the address the presigned request was made to, not the upload address.
    // It is escaped as a parameter, so its colons and slashes are percent-encoded too.
    EXPECT_EQ (requestsTo ("POST", "/api/")[0]["body"].toString(),
               "source=" + juce::URL::addEscapeChars (job->getSourceAddress(), true));
    EXPECT_EQ (job->getSourceAddress(), standIn.getBaseUrl() + "/v2/user-1/" + objectName);

    const auto hashes = servedHashes();
    const char* names[] = {"voice.wav", "drums.wav", "bass.wav", "other.wav"};

    // Server jobs are numbered from 1 in the order of the POSTs, so k = 0 pairs voice.wav with
    // /storage/1-stem and k = 3 pairs other.wav with /storage/4-stem. at() throws for a path that
    // was not served, which fails the test instead of comparing with an empty hash.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (sha256Of (workFolder (0).getChildFile (names[k])),
                   hashes.at ("/storage/" + juce::String (k + 1) + "-stem"))
            << names[k];

    // run() stops once the work has ended, so the test sets the finished state itself before it
    // installs the results.
    job->setState (JobState::finished);
    const auto stems = job->installResults();
    // The numbers are stem indices, not positions: other.wav is 4 although it comes fourth, so a
    // loop counter can't replace them.
    const SeparationThread::Stems expectedStems{
        {"voice.wav", 0}, {"drums.wav", 1}, {"bass.wav", 2}, {"other.wav", 4}};
    EXPECT_EQ (stems, expectedStems);
    EXPECT_EQ (job->getState(), JobState::installed);

    // Installing moves the files: they must be gone from the work folder and have the served
    // content in the result folder.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FALSE (workFolder (0).getChildFile (names[k]).exists());
        EXPECT_EQ (sha256Of (resultFolder (3, 0).getChildFile (names[k])),
                   hashes.at ("/storage/" + juce::String (k + 1) + "-stem"));
    }

    EXPECT_EQ (workFolder (0).findChildFiles (juce::File::findFiles, false).size(), 0);
}

TEST_F (SeparationJobTest, ASecondTypeForTheSameProjectReusesTheUploadAndTheResults)
{
    auto first = makeJob (0, 0, 5);
    ASSERT_TRUE (run (*first));
    // The log only grows, so cutting off this many lines later leaves just what the second job
    // sent.
    const auto before = standIn.getRequests().size();

    auto second = makeJob (1, 1, 5);
    ASSERT_TRUE (run (*second));
    EXPECT_TRUE (reports.empty());
    EXPECT_EQ (second->getSourceAddress(), first->getSourceAddress());

    // Only the vocals job's two files are fetched: nothing is uploaded, requested or polled.
    auto lines = requestLines();
    lines.removeRange (0, before);
    EXPECT_EQ (lines, juce::StringArray ({"GET /api/results/1-stem", "GET /storage/1-stem",
                                          "GET /api/results/1-stemless", "GET /storage/1-stemless"}));

    const auto hashes = servedHashes();
    // Both files come from server job 1, which the first job had requested. This other.wav is its
    // stemless result, not the 4-stem file that the first job delivered under the same name.
    EXPECT_EQ (sha256Of (workFolder (1).getChildFile ("voice.wav")), hashes.at ("/storage/1-stem"));
    EXPECT_EQ (sha256Of (workFolder (1).getChildFile ("other.wav")), hashes.at ("/storage/1-stemless"));
}

// Both cases make four requests. With three time-outs the fourth attempt gets through; with four,
// the fourth is itself refused and the job gives up before reaching the pass entry.
TEST_F (SeparationJobTest, TimeOutsOfThePresignedRequestAreRepeatedThreeTimes)
{
    struct Case
    {
        int timeouts;
        bool succeeds;
    };

    for (const auto& c : {Case{3, true}, Case{4, false}})
    {
        SCOPED_TRACE (c.timeouts);
        reports.clear();
        juce::StringArray replies;

        for (int i = 0; i < c.timeouts; ++i)
            replies.add ("{\"status\": 408}");

        replies.add ("{\"pass\": true}");
        standIn.setRoutes ("[{\"method\": \"GET\", \"path\": \"/v2/*\", \"replies\": [" +
                           replies.joinIntoString (",") + "]}]");
        const auto before = requestsTo ("GET", "/v2/").size();

        // The cases use projects 13 and 14. With a shared project, the address cached by the
        // successful first case would spare the second one its presigned request.
        auto job = makeJob (c.timeouts, 3, 10 + c.timeouts);
        ASSERT_TRUE (run (*job));

        const auto asked = requestsTo ("GET", "/v2/");
        EXPECT_EQ (asked.size() - before, 4);
        juce::StringArray names;

        for (int i = before; i < asked.size(); ++i)
            names.addIfNotAlreadyThere (asked[i]["path"].toString());

        EXPECT_EQ (names.size(), 4) << "every attempt names a new object";

        if (c.succeeds)
            EXPECT_TRUE (job->hasEndedWork());
        else
            expectFailure (*job, "Error uploading file\n HTPP response : 408");
    }
}

TEST_F (SeparationJobTest, ARefusedUploadFailsTheJobAndIsNotCached)
{
    standIn.setReply ("PUT", "/upload/*", "{\"status\": 403}");
    auto job = makeJob (0, 1, 4);
    ASSERT_TRUE (run (*job));

    expectFailure (*job, "Error uploading file\n HTPP response : 403");
    EXPECT_TRUE (requestsTo ("POST", "/api/").isEmpty());
    // A cached address would let the next job of this project skip the upload and hand the service
    // an object that was never stored.
    EXPECT_TRUE (engine::ProjectCache::getEntry (4).uploadAddress.isEmpty());
}

TEST_F (SeparationJobTest, AddressesFromRepliesMustBeSecure)
{
    struct Case
    {
        const char* routes;
        const char* failure; // nullptr: the job succeeds
    };

    const Case cases[] = {
        {"[{\"method\": \"GET\", \"path\": \"/v2/*\", \"replies\": [{\"json\": {\"upload_url\": "
         "\"http://127.0.0.1:1/upload/x?signature=1\"}}]}]",
         "Error uploading file : unsafe presigned url returned"},
        {"[{\"method\": \"GET\", \"path\": \"/api/results/*\", \"replies\": [{\"status\": 302, \"headers\": "
         "{\"Location\": \"http://127.0.0.1:1/storage/1-stem\"}}]}]",
         "Can't download from an unsafe address"},
        {"[{\"method\": \"GET\", \"path\": \"/storage/*\", \"replies\": [{\"status\": 403, \"body\": "
         "\"denied\"}]}]",
         "Can't reach server for download 403"},
        {"[]", nullptr},
    };

    // Plain-HTTP job addresses are polled over HTTPS.
    standIn.setServiceOptions ("{\"job_url_scheme\": \"http\"}");
    int id = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.routes);
        reports.clear();
        standIn.setRoutes (c.routes);
        // A new work folder and project for each case keep the files and the cached upload of one
        // case out of the next.
        auto job = makeJob (id, 1, 20 + id);
        ++id;
        ASSERT_TRUE (run (*job));

        if (c.failure != nullptr)
            expectFailure (*job, c.failure);
        else
            EXPECT_TRUE (job->hasEndedWork());

        // Nothing but complete files is ever left behind.
        const auto left = job->getWorkDirectory().findChildFiles (juce::File::findFiles, false);
        // Type 1 delivers two stems, so success leaves two files. After a failure there must be
        // none, not even an empty target for the refused download.
        EXPECT_EQ (left.size(), c.failure != nullptr ? 0 : 2);
    }
}

TEST_F (SeparationJobTest, ACutOffBodyIsReportedAndFetchedAgain)
{
    standIn.setRoutes ("[{\"method\": \"GET\", \"path\": \"/storage/*\", \"replies\": "
                       "[{\"status\": 200, \"body_bytes\": 300, \"cut_after\": 100}, {\"pass\": true}]}]");
    auto job = makeJob (0, 1, 6);
    ASSERT_TRUE (run (*job));
    EXPECT_TRUE (job->hasEndedWork());

    // The job recovers by itself, so the failed attempt shows only as this one report, which may
    // arrive after the work has ended.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reports.size() == 1; }));
    const auto voice = workFolder (0).getChildFile ("voice.wav");
    EXPECT_EQ (reports[0].text,
               "Failed to download " + voice.getFullPathName() + " \nDownload stopped at 100 bytes over 300");
    EXPECT_EQ (reports[0].message, reports[0].text);
    EXPECT_EQ (sha256Of (voice), servedHashes().at ("/storage/1-stem"));
    const auto lines = requestLines();
    EXPECT_EQ (std::count (lines.begin(), lines.end(), juce::String ("GET /storage/1-stem")), 2);
}

TEST_F (SeparationJobTest, CancelDuringTheUploadStopsTheTransferQuietly)
{
    // The stand-in takes the body and then keeps the client waiting for its answer.
    standIn.setReply ("PUT", "/upload/*", "{\"status\": 200, \"delay_ms\": 20000}");
    auto job = makeJob (0, 0, 8);
    job->setAuthorizationHeader (headerFor ("user-1"));
    job->start();
    // Cancelling any earlier could hit the job before its transfer has begun, which would not test
    // the interruption.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! requestsTo ("PUT", "/upload/").isEmpty(); }));

    job->cancel();
    EXPECT_TRUE (job->waitForThreadToExit (test_support::waitLimitMs()));
    // Gives a report posted late the time to arrive, as the empty list would otherwise prove
    // little. No DELETE is expected either, because no server job has been requested yet.
    test_support::pumpMessagesFor (50);

    EXPECT_EQ (job->getState(), JobState::cancelled);
    EXPECT_TRUE (reports.empty());
    EXPECT_TRUE (requestsTo ("DELETE", "/").isEmpty());
}

TEST_F (SeparationJobTest, CancelAfterTheRequestsDeletesEachServerJobOnce)
{
    // With this many running polls no server job completes during the test, so the cancel surely
    // meets a job in processing.
    standIn.setServiceOptions ("{\"running_polls\": 100000}");
    auto job = makeJob (0, 0, 9);
    job->setAuthorizationHeader (headerFor ("user-1"));
    job->start();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return job->getState() == JobState::processing; }));

    // The second call must add nothing: a repeated round of deletions would make the list below
    // eight entries long instead of four.
    job->cancel();
    job->cancel();
    EXPECT_TRUE (job->waitForThreadToExit (test_support::waitLimitMs()));

    juce::StringArray deleted;

    for (const auto& request : requestsTo ("DELETE", "/"))
        deleted.add (request["path"].toString());

    EXPECT_EQ (deleted, juce::StringArray ({"/api/jobs/1", "/api/jobs/2", "/api/jobs/3", "/api/jobs/4"}));
    EXPECT_EQ (job->getState(), JobState::cancelled);
    test_support::pumpMessagesFor (50);
    EXPECT_TRUE (reports.empty());
}

TEST_F (SeparationJobTest, FivePollsWithoutReplyAreReportedAndTheSixthFailsTheJob)
{
    // A service in trouble that still answers (5xx) counts as silent.
    const char* silentReplies[] = {"{\"hang_up\": true}", "{\"status\": 503}"};
    int serverJob = 0;

    for (const auto* reply : silentReplies)
    {
        SCOPED_TRACE (reply);
        reports.clear();
        standIn.setReply ("GET", "/api/jobs/*", reply);
        const auto pollsBefore = requestsTo ("GET", "/api/jobs/").size();
        auto job = makeJob (serverJob, 2, 11 + serverJob);
        ++serverJob;
        ASSERT_TRUE (run (*job));

        const auto address = standIn.getBaseUrl() + "/api/jobs/" + juce::String (serverJob);
        expectFailure (*job,
                       "Separation canceled, exceeded the maximum attempt of connection to the server at ." +
                           address);
        // Five reports for the repeated attempts and one for the failure. The sixth silent poll
        // raises no "Attempt 6/5" but goes straight to the final report.
        ASSERT_EQ (reports.size(), 6);

        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (reports[(size_t)i].text, "Can't reach server at " + address);
            EXPECT_EQ (reports[(size_t)i].message,
                       "Unable to reach the server. Will try again in a few seconds. Attempt " +
                           juce::String (i + 1) + "/5");
        }

        EXPECT_EQ (reports[5].message, "Processing failed, aborting separation");
        EXPECT_EQ (requestsTo ("GET", "/api/jobs/").size() - pollsBefore, 6);
    }
}

TEST_F (SeparationJobTest, StemFilesAndObjectNamesFollowTheSourceExtension)
{
    struct Case
    {
        const char* source;
        SeparationThread::Stems stems;
        const char* namePattern;
    };

    const Case cases[] = {
        {"song.flac", {{"voice.flac", 0}, {"other.flac", 4}}, "????????????????????????????????.flac"},
        {"song", {{"voice", 0}, {"other", 4}}, "????????????????????????????????"},
    };

    for (const auto& c : cases)
    {
        const auto path = getSessionFolder().getChildFile (c.source).getFullPathName();
        // The job is never started; its stem names follow from the type and the source path alone.
        // A source without extension gives names without a trailing dot.
        const SeparationThread job (1, 0, workFolder (0).getFullPathName(), {}, path, authorization);
        EXPECT_EQ (job.getStems(), c.stems);

        const auto name = createUniqueUploadName (path);
        EXPECT_TRUE (name.matchesWildcard (c.namePattern, false)) << name;
        EXPECT_TRUE (name.substring (0, 32).containsOnly ("0123456789abcdef")) << name;
    }
}
