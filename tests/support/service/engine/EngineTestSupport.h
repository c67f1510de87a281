#pragma once

#include "foundation/session/Session.h"
#include "service/ServiceBehaviour.h"
#include "service/engine/SeparationThread.h"
#include "standin/StandIn.h"
#include "support/TestEnvironment.h"
#include "support/service/auth/AuthTestSupport.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

namespace engine_test
{

/** A failure report as the user would have seen it. */
struct Report
{
    juce::String text, message;
};

/** The stand-in's addresses and short pauses; failure reports are recorded, or shown as the program
    shows them when no record is given. */
class TestBehaviour : public API::ServiceBehaviour
{
public:
    // The record is not owned and must outlive the reporting; null selects the base class's own
    // reporting.
    TestBehaviour (const juce::String& baseUrl, std::vector<Report>* recordedReports)
        : standInUrl (baseUrl), reports (recordedReports)
    {
    }

    API::ServerAddresses getServerAddresses() const override { return {standInUrl + "/v2", standInUrl}; }

    engine::SeparationTiming getTiming() const override
    {
        // Starts from the default timing, so pauses not set here keep their normal length.
        engine::SeparationTiming timing;
        timing.pollPauseMs = 20;
        timing.missingResultPauseMs = 20;
        timing.unreachablePauseMs = 30;
        return timing;
    }

    void reportFailure (const exception::KovraException& failure, const juce::String& message) const override
    {
        if (reports != nullptr)
            reports->push_back ({failure.what(), message});
        else
            ServiceBehaviour::reportFailure (failure, message);
    }

private:
    const juce::String standInUrl;
    std::vector<Report>* const reports;
};

/** The stand-in service, short pauses, recorded failure reports and a source file to separate. */
class ServiceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp, and googletest then skips the test body, so no test
        // runs without the service.
        ASSERT_TRUE (standIn.isRunning()) << standIn.getStartError();
        API::ServiceBehaviour::set (std::make_shared<TestBehaviour> (standIn.getBaseUrl(), &reports));

        setSessionName ("engine_test");
        source = getSessionFolder().getChildFile ("song.wav");
        writeSource (source, 3000);
    }

    // Replaces the behaviour while reports, which it points to, still exists.
    void TearDown() override { API::ServiceBehaviour::set (nullptr); }

    /** Failures go to the warning box and the error log from now on, as in the program. */
    void showFailureReports()
    {
        // The record pointer is const, so switching needs a new behaviour; the addresses stay the
        // same, and reports keeps what it has so far.
        API::ServiceBehaviour::set (std::make_shared<TestBehaviour> (standIn.getBaseUrl(), nullptr));
    }

    static void writeSource (const juce::File& file, int size)
    {
        file.getParentDirectory().createDirectory();
        juce::MemoryBlock bytes ((size_t)size);

        for (int i = 0; i < size; ++i)
            static_cast<char*> (bytes.getData())[i] = (char)((i * 7 + 3) % 256);

        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    static juce::String headerFor (const juce::String& user)
    {
        // The user becomes the token's subject, and the token stays valid for an hour, well beyond
        // a test's run.
        return "Authorization: Bearer " + auth_test::makeTokenExpiringIn (3600, user);
    }

    juce::File workFolder (int id) const
    {
        return getSessionFolder().getChildFile ("engine").getChildFile (juce::String (id));
    }

    // Project 2 with type 1 gives project_2/1 under the session folder.
    juce::File resultFolder (int project, int type) const
    {
        return getSessionFolder()
            .getChildFile ("project_" + juce::String (project))
            .getChildFile (juce::String (type));
    }

    static juce::String sha256Of (const juce::File& file)
    {
        juce::FileInputStream stream (file);
        return juce::SHA256 (stream).toHexString();
    }

    /** The logged requests as "METHOD path" lines. */
    juce::StringArray requestLines() const
    {
        juce::StringArray lines;

        for (const auto& request : standIn.getRequests())
            lines.add (request["method"].toString() + " " + request["path"].toString());

        return lines;
    }

    juce::Array<juce::var> requestsTo (const juce::String& method, const juce::String& pathStart) const
    {
        juce::Array<juce::var> found;

        // The method must match exactly but the path only by its start, so "/v2/a" also finds
        // "/v2/a/5" and "/v2/ab". The order of the log is kept.
        for (const auto& request : standIn.getRequests())
            if (request["method"].toString() == method && request["path"].toString().startsWith (pathStart))
                found.add (request);

        return found;
    }

    test_support::StandIn standIn;
    std::vector<Report> reports;
    juce::File source;
};

} // namespace engine_test
