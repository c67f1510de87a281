/*
 * Checks how an offered version is parsed and compared, how a feed is judged, and how the outcome
 * reaches the user. The feed tests call checkFeed() directly and read its result, with no message
 * or dialog involved. The others call checkForUpdates(), which works off the message thread, so
 * they pump messages until the checker shows a message, opens its dialog or stops running. Its
 * argument is true for the silent check and false for the one the user asked for.
 */
#include "app/updater/UpdateChecker.h"
#include "support/ClosedPort.h"
#include "support/app/updater/UpdaterTestSupport.h"

namespace
{
using test_support::feedXml;
using test_support::pumpMessagesUntil;
using updater::UpdateChecker;
using updater::VersionInfo;

using UpdateCheckerTest = test_support::UpdaterFixture;

// Two characters repeated 32 times give 64 hex digits, the length of a SHA-256 in text. No
// installer is fetched in these tests, so it need not match any bytes.
const juce::String someHash = juce::String::repeatedString ("ab", 32);

TEST (VersionInfo, ReadsDottedNumbersAsTheCLibraryDoesAndComparesThemInOrder)
{
    struct Case
    {
        const char* offered;
        int major, minor, patch, build;
        bool newerThanRunning;
    };

    const Case cases[] = {
        {"4.1.0.0", 4, 1, 0, 0, false},
        {"4.1", 4, 1, 0, 0, false},
        {"4.1.0.1", 4, 1, 0, 1, true},
        {"4.2", 4, 2, 0, 0, true},
        {"5", 5, 0, 0, 0, true},
        {"4.10", 4, 10, 0, 0, true},
        {"4.1.beta", 4, 1, 0, 0, false},
        {"v4.2", 0, 2, 0, 0, false},
        {"4.2.0.0.7", 4, 2, 0, 0, true},
        {"4..2", 4, 0, 2, 0, false},
        {" 4.+2", 4, 2, 0, 0, true},
        {"4.-3", 4, -3, 0, 0, false},
        {"99999999999.1", 2147483647, 1, 0, 0, true},
        {"", 0, 0, 0, 0, false},
    };

    const auto running = VersionInfo::parse (UpdateChecker::runningVersion, {});

    for (const auto& c : cases)
    {
        const auto version = VersionInfo::parse (c.offered, "https://example.invalid/a");
        // The text is kept exactly as offered, even where the numbers read from it differ.
        EXPECT_EQ (version.text, c.offered);
        EXPECT_EQ (std::make_tuple (version.major, version.minor, version.patch, version.build),
                   std::make_tuple (c.major, c.minor, c.patch, c.build))
            << c.offered;
        EXPECT_EQ (version.isNewerThan (running), c.newerThanRunning) << c.offered;
    }
}

TEST_F (UpdateCheckerTest, FeedTable)
{
    const auto installer = address ("/kovra-zader-4.2.tar.gz");

    struct Case
    {
        const char* what;
        juce::String feed;
        int status;
        int expected;
    };

    // Several rejected feeds are the accepted one with a single change, so that change alone must
    // cause the failure. The oversized feed is a valid document followed by a comment of 70000
    // characters, and the 404 reply still carries a valid body.
    const Case cases[] = {
        {"newer", feedXml ("4.2", installer, someHash), 200, UpdateChecker::newer},
        {"same", feedXml ("4.1.0.0", installer, someHash), 200, UpdateChecker::notNewer},
        {"older", feedXml ("4.0.9", installer, someHash), 200, UpdateChecker::notNewer},
        {"tags in upper case", feedXml ("4.2", installer, someHash, "LINUX", "KOVRA_STEMS_UPDATE"), 200,
         UpdateChecker::newer},
        {"only a Windows entry", feedXml ("4.2", installer, someHash, "windows"), 200, UpdateChecker::failed},
        {"another root", feedXml ("4.2", installer, someHash, "linux", "feed"), 200, UpdateChecker::failed},
        {"malformed", "<kovra_stems_update><linux version=\"4.2\"", 200, UpdateChecker::failed},
        {"empty version", feedXml ("", installer, someHash), 200, UpdateChecker::failed},
        {"no hash", feedXml ("4.2", installer, ""), 200, UpdateChecker::failed},
        {"installer over http", feedXml ("4.2", "http://127.0.0.1/kovra.tar.gz", someHash), 200,
         UpdateChecker::failed},
        {"a document type",
         "<!DOCTYPE kovra_stems_update [<!ENTITY a \"4.2\">]>" + feedXml ("4.2", installer, someHash), 200,
         UpdateChecker::failed},
        {"oversized",
         feedXml ("4.2", installer, someHash) + "<!--" + juce::String::repeatedString ("x", 70000) + "-->",
         200, UpdateChecker::failed},
        {"an error status", feedXml ("4.2", installer, someHash), 404, UpdateChecker::failed},
    };

    for (const auto& c : cases)
    {
        serveText ("/feed.xml", c.feed, c.status);
        // A new checker for each case, so that a version kept by an earlier case cannot satisfy
        // the checks on getLatest().
        UpdateChecker checker (juce::URL (address ("/feed.xml")));
        EXPECT_EQ (checker.checkFeed(), c.expected) << c.what;

        if (c.expected == UpdateChecker::newer)
        {
            EXPECT_EQ (checker.getLatest().text, "4.2") << c.what;
            EXPECT_EQ (checker.getLatest().address, installer) << c.what;
            EXPECT_EQ (checker.getLatest().sha256, someHash) << c.what;
        }
        else
        {
            EXPECT_EQ (checker.getLatest().text, "0.0.0.0") << c.what << ": only a newer version is kept";
        }
    }
}

TEST_F (UpdateCheckerTest, UnreachableOrSilentFeedIsAnErrorWithinTheTimeOut)
{
    // A host that takes the connection and never says a word.
    juce::StreamingSocket silentHost;
    // Port 0 lets the system pick a free port, which getBoundPort() reports for the address.
    ASSERT_TRUE (silentHost.createListener (0, "127.0.0.1"));

    updater::FeedLimits limits;
    limits.connectTimeoutMs = 300;
    limits.overallTimeoutMs = 500;

    const test_support::ClosedPort closed;

    // Two kinds of failure must give the same result: a host that accepts and stays silent, and a
    // port where nothing listens.
    for (const auto& feed : {"https://127.0.0.1:" + juce::String (silentHost.getBoundPort()) + "/feed.xml",
                             closed.getAddress ("/f")})
    {
        UpdateChecker checker (juce::URL (feed), limits);
        EXPECT_EQ (checker.checkFeed(), UpdateChecker::failed) << feed;
    }
}

TEST_F (UpdateCheckerTest, LoudCheckRunsOffTheMessageThreadAndReportsEveryOutcome)
{
    juce::StreamingSocket silentHost;
    ASSERT_TRUE (silentHost.createListener (0, "127.0.0.1"));

    updater::FeedLimits limits;
    // Long enough for the check to be seen running right after the call, short enough for its
    // failure to arrive during the wait.
    limits.overallTimeoutMs = 800;
    UpdateChecker checker (juce::URL ("https://127.0.0.1:" + juce::String (silentHost.getBoundPort()) + "/f"),
                           limits);

    checker.checkForUpdates (false);
    EXPECT_TRUE (checker.isCheckRunning()) << "the window goes on while the host is silent";

    ASSERT_TRUE (pumpMessagesUntil ([&] { return checker.getMessageId() >= 0; }));
    const auto id = checker.getMessageId();
    EXPECT_EQ (messageUnder (id), "An error occured while checking for updates");
    EXPECT_EQ (UI::MessageDisplayer::getInstance()->getDialog (id)->getTitle(), "Update checker");

    // Asked again while the message is open: the same message is updated, none is added.
    checker.checkForUpdates (false);
    // The message id is already set from the first check, so the end of the second one has to be
    // awaited through isCheckRunning().
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! checker.isCheckRunning(); }));
    EXPECT_EQ (checker.getMessageId(), id);
    EXPECT_EQ (openMessages(), 1);
}

TEST_F (UpdateCheckerTest, UpToDateIsToldOnlyWhenAsked)
{
    serveText ("/feed.xml", feedXml ("4.1", address ("/a.tar.gz"), someHash));
    UpdateChecker checker (juce::URL (address ("/feed.xml")));

    checker.checkForUpdates (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! checker.isCheckRunning(); }));
    // A report could still be queued when the check ends, so messages are pumped a little longer
    // before none is expected.
    test_support::pumpMessagesFor (100);
    EXPECT_EQ (openMessages(), 0) << "the check at launch keeps quiet";

    checker.checkForUpdates (false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return checker.getMessageId() >= 0; }));
    EXPECT_EQ (messageUnder (checker.getMessageId()), "You already have the latest version 4.1");
    // An answer of "up to date" is a message only; the dialog is kept for a newer version.
    EXPECT_EQ (checker.getDialog().getWindow(), nullptr);
}

TEST_F (UpdateCheckerTest, SilentCheckOpensTheDialogForANewerVersionOnce)
{
    serveText ("/feed.xml", feedXml ("4.2", address ("/a.tar.gz"), someHash));
    UpdateChecker checker (juce::URL (address ("/feed.xml")));

    checker.checkForUpdates (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return checker.getDialog().getWindow() != nullptr; }));
    auto* window = checker.getDialog().getWindow();
    EXPECT_EQ (window->getName(), "Update checker");
    EXPECT_EQ (checker.getDialog().getView()->getTitleLabel().getText(), "Version 4.2 is available");
    EXPECT_EQ (openMessages(), 0);

    // A loud check that finds the same newer version must reuse the open window, which is why the
    // pointer itself is compared.
    checker.checkForUpdates (false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! checker.isCheckRunning(); }));
    EXPECT_EQ (checker.getDialog().getWindow(), window) << "an open dialog stays the only one";
}

TEST_F (UpdateCheckerTest, DeletingTheCheckerStopsARequestUnderWay)
{
    // Declared outside the inner block, so the host stays silent but reachable while the checker
    // is destroyed with its request pending.
    juce::StreamingSocket silentHost;
    ASSERT_TRUE (silentHost.createListener (0, "127.0.0.1"));

    {
        UpdateChecker checker (
            juce::URL ("https://127.0.0.1:" + juce::String (silentHost.getBoundPort()) + "/f"));
        checker.checkForUpdates (false);
        ASSERT_TRUE (checker.isCheckRunning());
    }

    // A callback queued before the destruction would be delivered during this pumping.
    test_support::pumpMessagesFor (200);
    EXPECT_EQ (openMessages(), 0) << "nothing is reported for a checker that is gone";
}

} // namespace
