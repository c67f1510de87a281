#include "service/http/HttpRequest.h"
#include "standin/StandIn.h"
#include "support/ClosedPort.h"
#include "support/HeldNameLookup.h"
#include "support/TestEnvironment.h"

#include <csignal>
#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>
#include <sys/resource.h>
#include <thread>

using http::HttpRequest;
using test_support::StandIn;

namespace
{
class HttpRequestTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
    // without its server.
    void SetUp() override { ASSERT_TRUE (standIn.isRunning()) << standIn.getStartError(); }

    juce::String address (const juce::String& path) const { return standIn.getBaseUrl() + path; }

    // Fails the test unless exactly one request was logged, so it has to be called before a test
    // sends its second. It uses EXPECT because ASSERT can't be used in a function that returns a
    // value, and gives a void var for an empty log, whose properties read as empty.
    juce::var onlyRequest() const
    {
        const auto requests = standIn.getRequests();
        EXPECT_EQ (requests.size(), 1);
        return requests.isEmpty() ? juce::var() : requests.getFirst();
    }

    StandIn standIn;
    // Deletes its own file at the end of the test, but not the siblings that tests derive from its
    // name.
    juce::TemporaryFile scratch;
};
} // namespace

TEST_F (HttpRequestTest, SendsMethodHeadersAndBodyAsGiven)
{
    juce::StringPairArray form;
    // The value holds characters with a meaning of their own in a form. They must arrive encoded,
    // here & as %26, = as %3D and the space as %20, while the = between key and value stays as it
    // is.
    form.set ("source", "https://store/a b&c=\"d\"");

    struct Case
    {
        HttpRequest request;
        const char* method;
        const char* contentType;
        const char* body;
    };

    // No method is named in three of the cases: a body or form parameters turn the request into a
    // POST, and without either it stays a GET.
    Case cases[] = {
        {HttpRequest (address ("/json")).withBody ("{\"a\": 1}", "application/json"), "POST",
         "application/json", "{\"a\": 1}"},
        {HttpRequest (address ("/form")).withFormParameters (form), "POST",
         "application/x-www-form-urlencoded", "source=https%3A%2F%2Fstore%2Fa%20b%26c%3D%22d%22"},
        {HttpRequest (address ("/gone")).withMethod ("DELETE"), "DELETE", nullptr, ""},
        {HttpRequest (address ("/get?x=1")), "GET", nullptr, ""},
    };

    for (auto& c : cases)
    {
        standIn.setReply (c.method, "*", R"({"status": 201, "json": {"ok": true}})");
        const auto response = c.request.withHeader ("Authorization", "Bearer abc").perform();

        EXPECT_EQ (response.statusCode, 201) << c.method << " " << response.errorText;
        EXPECT_TRUE (response.completed);
        EXPECT_TRUE ((bool)response.getBodyJson()["ok"]);
        EXPECT_EQ (response.headers["content-type"], "application/json");

        const auto logged = standIn.getRequests().getLast();
        EXPECT_EQ (logged["method"].toString(), c.method);
        EXPECT_EQ (logged["body"].toString(), c.body);
        EXPECT_EQ (logged["headers"]["authorization"].toString(), "Bearer abc");
        // No case sets a user agent, so the client has to add it by itself.
        EXPECT_EQ (logged["headers"]["user-agent"].toString(), "KOVRA-ZADER/4.1") << "the running version";

        if (c.contentType != nullptr)
        {
            EXPECT_EQ (logged["headers"]["content-type"].toString(), c.contentType);
        }
    }

    // Index 3 is the last case, as each case sends one request. The query is logged apart from the
    // path.
    EXPECT_EQ (standIn.getRequests()[3]["query"].toString(), "x=1");
}

TEST_F (HttpRequestTest, HeaderLinesAreSplitAndLineBreaksInValuesAreRefused)
{
    standIn.setReply ("GET", "/h", R"({"status": 200})");
    // The first call carries two headers in one string, parted by a line break. In the second the
    // break is inside a value; sent as it stands, it would start a header line of its own.
    HttpRequest (address ("/h"))
        .withHeaderLines ("Authorization: Bearer t\nX-One: 1")
        .withHeader ("X-Evil", "a\r\nX-Injected: yes")
        .perform();

    const auto headers = onlyRequest()["headers"];
    EXPECT_EQ (headers["authorization"].toString(), "Bearer t");
    EXPECT_EQ (headers["x-one"].toString(), "1");
    // The whole header is dropped, not just the part after the break. The log keeps header names
    // in lower case, so that is how they have to be looked up.
    EXPECT_FALSE (headers.hasProperty ("x-evil"));
    EXPECT_FALSE (headers.hasProperty ("x-injected"));
}

TEST_F (HttpRequestTest, FailuresWithoutReplyHaveStatusZeroAndAReason)
{
    StandIn untrusted (StandIn::Certificate::untrusted);
    ASSERT_TRUE (untrusted.isRunning());
    untrusted.setReply ("GET", "*", R"({"status": 200})");

    const test_support::ClosedPort closed;
    // Two ways to get no reply: a server whose certificate is not accepted, and a port on which
    // nothing listens.
    const juce::String addresses[] = {untrusted.getBaseUrl() + "/x", closed.getAddress ("/x")};

    for (const auto& a : addresses)
    {
        // The connect timeout, in milliseconds, bounds the wait should an address not refuse at
        // once.
        const auto response = HttpRequest (a).withConnectTimeout (2000).perform();
        EXPECT_EQ (response.statusCode, 0) << a;
        EXPECT_FALSE (response.hasReply());
        EXPECT_FALSE (response.completed);
        EXPECT_TRUE (response.errorText.isNotEmpty());
    }

    // The handshake was refused, so the untrusted server never saw a request.
    EXPECT_TRUE (untrusted.getRequests().isEmpty());
}

TEST_F (HttpRequestTest, RedirectsAreFollowedOnlyWhenAllowedAndOnlyToHttps)
{
    standIn.setRoutes (R"([
        {"method": "GET", "path": "/secure", "replies": [{"status": 302, "headers": {"Location": "/target"}}]},
        {"method": "GET", "path": "/plain",
         "replies": [{"status": 302, "headers": {"Location": "http://127.0.0.1:1/target"}}]},
        {"method": "GET", "path": "/target", "replies": [{"status": 200, "body": "landed"}]}])");

    // Without withRedirects the 302 itself is the result. Its Location header is found under any
    // spelling of upper and lower case.
    const auto notFollowed = HttpRequest (address ("/secure")).perform();
    EXPECT_EQ (notFollowed.statusCode, 302);
    EXPECT_EQ (notFollowed.headers["LOCATION"], "/target");

    const auto followed = HttpRequest (address ("/secure")).withRedirects (5).perform();
    EXPECT_EQ (followed.statusCode, 200);
    EXPECT_EQ (followed.getBodyText(), "landed");

    // Redirects are allowed here too, but the target is plain HTTP, so the request must end
    // without a complete reply.
    const auto downgraded = HttpRequest (address ("/plain")).withRedirects (5).perform();
    EXPECT_FALSE (downgraded.completed);
    EXPECT_NE (downgraded.getBodyText(), "landed");
}

TEST_F (HttpRequestTest, StreamsABodyFromAFileAndAReplyIntoAFile)
{
    juce::MemoryBlock upload (700000);
    // Multiples of 7 cut to one byte, so index 37 gives 259 - 256 = 3. Neighbouring bytes differ,
    // and a lost or shifted piece would change the hash.
    for (size_t i = 0; i < upload.getSize(); ++i)
        upload[i] = (char)(i * 7);

    // The upload gets a file of its own because the scratch file is the target of the download
    // below. It has to be deleted by hand at the end.
    const auto source = scratch.getFile().getSiblingFile (scratch.getFile().getFileName() + ".src");
    ASSERT_TRUE (source.replaceWithData (upload.getData(), upload.getSize()));

    standIn.setRoutes (R"([{"method": "PUT", "path": "/put", "replies": [{"status": 200}]},
                           {"method": "GET", "path": "/file", "replies": [{"status": 200, "body_bytes": 300000}]},
                           {"method": "GET", "path": "/missing", "replies": [{"status": 404, "body": "nope"}]}])");

    // Each progress call overwrites the value, so what remains is the last report, which must
    // cover the whole body.
    juce::int64 lastSent = 0;
    const auto put = HttpRequest (address ("/put"))
                         .withMethod ("PUT")
                         .withBodyFromFile (source)
                         .withProgress ([&] (const HttpRequest::Progress& p) { lastSent = p.bytesSent; })
                         .perform();
    EXPECT_EQ (put.statusCode, 200) << put.errorText;
    EXPECT_EQ (lastSent, (juce::int64)upload.getSize());

    const auto logged = onlyRequest();
    EXPECT_EQ ((int)logged["body_size"], (int)upload.getSize());
    EXPECT_EQ (logged["body_sha256"].toString(), juce::SHA256 (upload).toHexString().removeCharacters (" "));

    const auto target = scratch.getFile();
    const auto get = HttpRequest (address ("/file")).withResponseToFile (target).perform();
    EXPECT_EQ (get.statusCode, 200);
    EXPECT_EQ (target.getSize(), 300000);
    // A reply goes either to the file or into memory, not to both.
    EXPECT_EQ (get.body.getSize(), 0u);
    juce::MemoryBlock saved;
    target.loadFileAsData (saved);
    EXPECT_EQ ((unsigned char)saved[299999], (unsigned char)(299999 % 251));

    const auto missingTarget = target.getSiblingFile ("missing.bin");
    const auto missing = HttpRequest (address ("/missing")).withResponseToFile (missingTarget).perform();
    // An error reply is not written to the target: its text stays in memory for the caller, and no
    // file appears that could pass for the download.
    EXPECT_EQ (missing.statusCode, 404);
    EXPECT_EQ (missing.getBodyText(), "nope");
    EXPECT_FALSE (missingTarget.exists());

    source.deleteFile();
}

TEST_F (HttpRequestTest, AReplyThatCannotBeWrittenWholeIsNotComplete)
{
    // Refused with the last write, or in passing: a reply reaches its file in large writes.
    for (const auto size : {300000, 3000000})
    {
        SCOPED_TRACE (size);
        standIn.setReply ("GET", "/file", "{\"status\": 200, \"body_bytes\": " + juce::String (size) + "}");

        // The file system takes the first 100000 bytes only, as a full disk would.
        rlimit original{};
        ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &original), 0);
        auto limited = original;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again afterwards.
        limited.rlim_cur = 100000;
        // Crossing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error that the client can notice, so this has to come before the
        // limit is set.
        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

        const auto response =
            HttpRequest (address ("/file")).withResponseToFile (scratch.getFile()).perform();

        // The limit holds for the whole process, so it is lifted before anything else gets to
        // write a file.
        setrlimit (RLIMIT_FSIZE, &original);
        std::signal (SIGXFSZ, previousHandler);

        // The server did its part and the status says so; only completed reveals that the file is
        // short.
        EXPECT_EQ (response.statusCode, 200);
        EXPECT_FALSE (response.completed) << "the file holds " << scratch.getFile().getSize() << " bytes";
    }
}

TEST_F (HttpRequestTest, CutOffReplyIsNotComplete)
{
    standIn.setReply ("GET", "/cut", R"({"status": 200, "body_bytes": 300, "cut_after": 100})");
    const auto response = HttpRequest (address ("/cut")).perform();

    EXPECT_EQ (response.statusCode, 200);
    EXPECT_FALSE (response.completed);
    // The 100 bytes that came are counted, while the header still announces 300. The difference is
    // what marks the reply as cut off.
    EXPECT_EQ (response.bodySize, 100);
    EXPECT_EQ (response.headers["Content-Length"], "300");
}

TEST_F (HttpRequestTest, AbortCheckAndLowSpeedLimitEndAStalledReply)
{
    standIn.setReply ("GET", "/slow", R"({"status": 200, "body": "late", "delay_ms": 4000})");

    std::atomic<bool> stop{true};
    // The check asks for the abort from the start, so the request ends long before the reply's
    // four seconds are over.
    const auto aborted =
        HttpRequest (address ("/slow")).withAbortCheck ([&] { return stop.load(); }).perform();
    EXPECT_TRUE (aborted.aborted);
    EXPECT_FALSE (aborted.completed);

    // One second without data is enough to give up on a reply that takes four. No header has
    // arrived by then, so the status is 0.
    const auto stalled = HttpRequest (address ("/slow")).withLowSpeedTimeout (1).perform();
    EXPECT_FALSE (stalled.completed);
    EXPECT_EQ (stalled.statusCode, 0);
    EXPECT_TRUE (stalled.errorText.isNotEmpty());
}

TEST_F (HttpRequestTest, AnAbortEndsARequestWhoseNameServerDoesNotAnswer)
{
    // Offline with a name server that never answers, a lookup lasts as long as the system's
    // resolver tries: an abort (a quit, a cancelled job) must not wait for it.
    test_support::HeldNameLookup lookup;
    // Both flags are shared between the two threads and therefore atomic. The response is not, so
    // it is read only after the join.
    std::atomic<bool> stop{false}, ended{false};
    http::HttpResponse response;

    std::thread requester (
        [&]
        {
            response = HttpRequest ("https://" + juce::String (lookup.host) + "/batch")
                           .withAbortCheck ([&] { return stop.load(); })
                           .perform();
            ended = true;
        });

    // The abort must come while the lookup is being held; set any earlier, it could end the
    // request before the lookup began.
    ASSERT_TRUE (lookup.waitUntilHeld());
    stop = true;
    EXPECT_TRUE (test_support::waitUntil ([&] { return ended.load(); }));
    EXPECT_TRUE (lookup.isHolding()) << "the request ended only with the lookup";

    // Released before the join, because a request that did wait for its lookup would otherwise
    // keep join() from returning.
    lookup.release();
    requester.join();
    EXPECT_TRUE (response.aborted);
    EXPECT_FALSE (response.completed);
}

TEST_F (HttpRequestTest, AReplyKeptInMemoryHasAnOverallLimitAndASizeCap)
{
    const auto cap = (int)HttpRequest::maxReplyBytes;
    // The last two replies lie on either side of the cap: exactly maxReplyBytes is still accepted,
    // one byte more is not.
    standIn.setRoutes ("[{\"method\": \"GET\", \"path\": \"/late\", \"replies\": [{\"body\": \"late\", "
                       "\"delay_ms\": 2500}]},"
                       "{\"method\": \"GET\", \"path\": \"/fits\", \"replies\": [{\"body_bytes\": " +
                       juce::String (cap) +
                       "}]},"
                       "{\"method\": \"GET\", \"path\": \"/over\", \"replies\": [{\"body_bytes\": " +
                       juce::String (cap + 1) + "}]}]");

    // The reply comes after 2500 ms but the whole request may take only 500, so it ends with no
    // status at all.
    const auto late = HttpRequest (address ("/late")).withReplyTimeout (500).perform();
    EXPECT_EQ (late.statusCode, 0);
    EXPECT_FALSE (late.completed);
    EXPECT_TRUE (late.errorText.isNotEmpty());

    const auto fits = HttpRequest (address ("/fits")).perform();
    EXPECT_TRUE (fits.completed);
    EXPECT_EQ ((int)fits.body.getSize(), cap);

    const auto over = HttpRequest (address ("/over")).perform();
    // The size is exceeded only after the header has come, so the status stays 200 and errorText
    // has to name the reason.
    EXPECT_EQ (over.statusCode, 200);
    EXPECT_FALSE (over.completed);
    EXPECT_EQ (over.body.getSize(), 0u) << "no half reply passes for a whole one";
    EXPECT_TRUE (over.errorText.contains ("larger"));

    // A reply streamed into a file follows the file's size: neither limit holds it.
    const auto target = scratch.getFile();
    // The same delay and timeout as above, yet this one completes, because the reply goes to a
    // file.
    EXPECT_TRUE (HttpRequest (address ("/late"))
                     .withReplyTimeout (500)
                     .withResponseToFile (target)
                     .perform()
                     .completed);
    EXPECT_EQ (target.loadFileAsString(), "late");
    EXPECT_TRUE (HttpRequest (address ("/over")).withResponseToFile (target).perform().completed);
    // The target still held the four bytes of "late". The exact size shows that the new reply
    // replaced them and was not appended, which would have given cap + 5.
    EXPECT_EQ (target.getSize(), (juce::int64)cap + 1);
}
