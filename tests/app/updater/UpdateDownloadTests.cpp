#include "app/updater/DownloadUpdateThread.h"
#include "support/EnumPrinters.h"
#include "support/app/updater/UpdaterTestSupport.h"

namespace
{
using test_support::generatedBytes;
using test_support::pumpMessagesUntil;
using test_support::sha256Of;
using updater::DownloadUpdateThread;
using Outcome = DownloadUpdateThread::Outcome;

// This makes 3145745 bytes, an odd number, so reading in blocks of a power of two ends with a
// partly filled block.
constexpr size_t installerSize = 3 * 1024 * 1024 + 17;

class UpdateDownloadTest : public test_support::UpdaterFixture
{
protected:
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        target = folder.getChildFile ("kovra-zader-4.2.tar.gz");
        ASSERT_TRUE (target.replaceWithText ("the installer the user already had"));
        target.loadFileAsData (earlier);
    }

    // The default hash fits what serveInstaller() delivers, because both use the same generated
    // bytes and the same size.
    updater::VersionInfo offer (const juce::String& sha256 = sha256Of (generatedBytes (installerSize))) const
    {
        return updater::VersionInfo::parse ("4.2", address ("/kovra-zader-4.2.tar.gz"), sha256);
    }

    // The extra text lands inside the JSON object after body_bytes, so it has to begin with a
    // comma, as in ", \"status\": 404".
    void serveInstaller (const juce::String& extra = {})
    {
        standIn.setReply ("GET", "/kovra-zader-4.2.tar.gz",
                          "{\"body_bytes\": " + juce::String ((juce::int64)installerSize) + extra + "}");
    }

    static Outcome waitForEnd (const DownloadUpdateThread& download)
    {
        pumpMessagesUntil ([&] { return download.getOutcome() != Outcome::running; });
        return download.getOutcome();
    }

    /** No part file of ours is left beside the target. */
    int partFilesLeft() const
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*.part").size();
    }

    bool earlierFileUntouched() const
    {
        juce::MemoryBlock now;
        // A missing file fails to load and so counts as touched.
        return target.loadFileAsData (now) && now == earlier;
    }

    juce::File target;
    juce::MemoryBlock earlier;
};

TEST_F (UpdateDownloadTest, InstallerCheckedBySha256ReplacesTheFileAndIsNotExecutable)
{
    serveInstaller();
    DownloadUpdateThread download (target, juce::URL (address ("/feed.xml")), offer());

    ASSERT_EQ (waitForEnd (download), Outcome::complete);
    EXPECT_EQ (download.getProgress(), 1.0);

    juce::MemoryBlock received;
    ASSERT_TRUE (target.loadFileAsData (received));
    EXPECT_EQ (received, generatedBytes (installerSize));
    EXPECT_FALSE (test_support::isExecutable (target));
    EXPECT_EQ (partFilesLeft(), 0);
}

TEST_F (UpdateDownloadTest, FailuresLeaveNoFileAndTheEarlierOneAsItWas)
{
    struct Case
    {
        const char* what;
        juce::String reply;
        juce::String sha256;
        Outcome expected;
    };

    const auto rightHash = sha256Of (generatedBytes (installerSize));
    // A well-formed hash of content one byte shorter, so only the comparison with the received
    // bytes can reject it.
    const auto wrongHash = sha256Of (generatedBytes (installerSize - 1));

    const Case cases[] = {
        {"not found", ", \"status\": 404", rightHash, Outcome::refused},
        {"partial content", ", \"status\": 206", rightHash, Outcome::refused},
        {"body cut short", ", \"cut_after\": 100000", rightHash, Outcome::cutShort},
        {"other bytes", "", wrongHash, Outcome::corrupted},
        {"redirect to http", ", \"status\": 302, \"headers\": {\"Location\": \"http://127.0.0.1:1/x\"}",
         rightHash, Outcome::refused},
    };

    for (const auto& c : cases)
    {
        serveInstaller (c.reply);
        DownloadUpdateThread download (target, juce::URL(), offer (c.sha256));

        EXPECT_EQ (waitForEnd (download), c.expected) << c.what;
        // Must hold for the wrong hash as well, where the whole body arrives: full progress is
        // reserved for a checked file.
        EXPECT_LT (download.getProgress(), 1.0) << c.what;
        EXPECT_TRUE (earlierFileUntouched()) << c.what;
        EXPECT_EQ (partFilesLeft(), 0) << c.what;
    }
}

TEST_F (UpdateDownloadTest, StoppingMidTransferLeavesNoPartFile)
{
    // The reply stops after 200000 bytes for 20 seconds, so the block below ends, and destroys the
    // download, in the middle of the transfer.
    serveInstaller (", \"stall_after\": 200000, \"stall_ms\": 20000");

    {
        DownloadUpdateThread download (target, juce::URL(), offer());
        const auto part = DownloadUpdateThread::partFileFor (target);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return part.getSize() > 0 || download.getProgress() > 0.0; }));
    }

    EXPECT_TRUE (earlierFileUntouched());
    EXPECT_EQ (partFilesLeft(), 0);
}

TEST_F (UpdateDownloadTest, AUserFileNamedLikeThePartFileIsNotOverwritten)
{
    // This file matches "*.part" itself, so the test compares its text instead of counting part
    // files. Neither the start of a download nor the cleanup after its failure may touch it.
    const auto usersPart = target.getSiblingFile (target.getFileName() + ".part");
    ASSERT_TRUE (usersPart.replaceWithText ("mine"));

    serveInstaller (", \"status\": 500");
    DownloadUpdateThread download (target, juce::URL(), offer());
    EXPECT_EQ (waitForEnd (download), Outcome::refused);
    EXPECT_EQ (usersPart.loadFileAsString(), "mine");
}

} // namespace
