/*
 * Tests session names, the private temporary folder and the creation of locked session folders on
 * the real file system. Tests that touch the disk construct a ScopedTmpDir first, because the
 * session functions find their place through TMPDIR and would otherwise work in the real temporary
 * folder. Being declared first, it is also destroyed last, after the claims on folders inside it.
 * Results are checked through paths, permission bits and null returns.
 */
#include <gtest/gtest.h>

#include "foundation/exceptions/FileSystem.h"
#include "foundation/session/PrivateTempFolder.h"
#include "foundation/session/Session.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Points TMPDIR at a fresh folder for one test and puts the old value back afterwards. */
struct ScopedTmpDir
{
    // The old value is copied into a String before the body calls setenv, which may invalidate the
    // text getenv points to.
    ScopedTmpDir() : previous (std::getenv ("TMPDIR"))
    {
        // createTempFile only picks an unused path, so the folder still has to be made. Both steps
        // come before TMPDIR changes, which places it in the previous temporary folder.
        folder = juce::File::createTempFile ("tmpdir");
        folder.createDirectory();
        ::setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTmpDir()
    {
        ::setenv ("TMPDIR", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File privateFolder() const
    {
        return folder.getChildFile ("kovra-zader-" + juce::String ((int)::getuid()));
    }

    juce::String previous;
    juce::File folder;
};

int modeOf (const juce::File& f)
{
    // Zeroed first so that no uninitialised value is read if lstat fails. lstat does not follow
    // links, so a link in place of a folder reports its own mode. The mask drops the file type but
    // keeps the setuid, setgid and sticky bits, so a comparison with 0700 also rules those out.
    struct stat info
    {
    };
    ::lstat (f.getFullPathName().toRawUTF8(), &info);
    return (int)(info.st_mode & 07777);
}
} // namespace

TEST (Session, NameIsTheLocalTimeTextWithoutBlanksOrColons)
{
    struct Case
    {
        // Months count from 0 as in juce::Time, so 11 is December.
        int year, month, day, hours, minutes, seconds;
        const char* expected;
    };

    // The hour is on the 12-hour clock without padding, while minutes and seconds keep two digits:
    // 19:30:05 gives 73005pm, and hour 0 becomes 12, so 0:05:09 gives 120509am.
    const Case cases[] = {
        {2027, 0, 1, 0, 5, 9, "1_Jan_2027_120509am"},      {2027, 0, 1, 12, 0, 0, "1_Jan_2027_120000pm"},
        {2026, 11, 15, 19, 30, 5, "15_Dec_2026_73005pm"},  {2023, 8, 8, 15, 45, 12, "8_Sep_2023_34512pm"},
        {2024, 1, 29, 11, 59, 59, "29_Feb_2024_115959am"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (session::makeSessionName (
                       juce::Time (c.year, c.month, c.day, c.hours, c.minutes, c.seconds, 0, true)),
                   c.expected);
}

TEST (Session, FolderIsNamedAfterTheSessionInsideThePrivateFolder)
{
    const ScopedTmpDir tmp;

    // Only the colons are dropped from a name set by hand; its blanks and slash stay.
    setSessionName ("1 Jan: 2027_12:05:09am/x");
    EXPECT_EQ (getSessionName(), "1 Jan 2027_120509am/x");

    setSessionName ("15_Dec_2026_73005pm");
    // This call creates the private folder as a side effect, which is why its mode can be checked
    // below, but for the session folder it only gives a path.
    const auto folder = getSessionFolder();
    EXPECT_EQ (folder, tmp.privateFolder().getChildFile ("15_Dec_2026_73005pm"));
    EXPECT_FALSE (folder.exists()); // made by its users, not here
    EXPECT_EQ (modeOf (tmp.privateFolder()), 0700);
    EXPECT_EQ (session::getPrivateTempFolder(), tmp.privateFolder()); // a second use accepts its own folder
}

TEST (Session, RunsStartedInTheSameSecondEachMakeAFolderOfTheirOwn)
{
    const ScopedTmpDir tmp;
    const auto temporary = session::getPrivateTempFolder();
    const juce::String name = "1_Jan_2027_120509am";

    // A run that ended without removing its folder, and a file in the way of the next name.
    const auto firstClaim = session::makeSessionFolder (temporary, name);
    ASSERT_NE (firstClaim, nullptr);
    const auto first = firstClaim->getFolder();
    ASSERT_TRUE (first.getChildFile ("song.wav").replaceWithText ("first run's"));
    // Occupies a follow-up name: if the first folder ends in _4321, this file ends in _4321_2, and
    // the second run has to get past it.
    ASSERT_TRUE (first.getSiblingFile (first.getFileName() + "_2").replaceWithText ("in the way"));

    const auto secondClaim = session::makeSessionFolder (temporary, name);
    const auto thirdClaim = session::makeSessionFolder (temporary, name);
    ASSERT_TRUE (secondClaim != nullptr && thirdClaim != nullptr);
    const auto second = secondClaim->getFolder();
    const auto third = thirdClaim->getFolder();

    for (const auto& folder : {first, second, third})
    {
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
        EXPECT_TRUE (folder.getFileName().startsWith (name + "_")) << folder.getFileName();
        EXPECT_EQ (folder.getParentDirectory(), temporary);
        EXPECT_EQ (modeOf (folder), 0700);
    }

    EXPECT_NE (first, second);
    EXPECT_NE (second, third);
    EXPECT_NE (first, third);
    // An empty folder shows that the second run did not take over the first one's, which holds
    // song.wav.
    EXPECT_EQ (second.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (first.getChildFile ("song.wav").loadFileAsString(), "first run's");

    // Where nothing can be made, there is no folder.
    EXPECT_EQ (session::makeSessionFolder (temporary.getChildFile ("missing"), name), nullptr);
}

// A run in another process-id namespace sharing the temporary folder cannot see this process, so only
// the lock keeps it from removing this run's folder: the folder never exists without it.
TEST (Session, ASessionFolderIsLockedBeforeItExists)
{
    const ScopedTmpDir tmp;
    const auto temporary = session::getPrivateTempFolder();
    const juce::String name = "1_Jan_2027_120509am";

    const auto claim = session::makeSessionFolder (temporary, name);
    ASSERT_NE (claim, nullptr);
    ASSERT_TRUE (claim->getFolder().isDirectory());

    // A second claim on the same name plays the other run. It must be refused although both live
    // in one process.
    session::SessionFolderClaim otherRun (temporary, claim->getFolder().getFileName());
    EXPECT_FALSE (otherRun.removeFolder ("*.kov4r"));
    EXPECT_TRUE (claim->getFolder().isDirectory()) << "another run removed a folder in use";

    // Where the lock cannot be taken, no folder is made.
    const juce::String blocked = "2_Jan_2027_120509am";
    const auto folderName = blocked + "_" + juce::String ((int)::getpid());
    // A folder at the lock file's path keeps the lock from being opened. The null result below
    // shows that the call then gives up and does not move on to another name.
    ASSERT_TRUE (temporary.getChildFile ("." + folderName + ".lock").createDirectory());
    EXPECT_EQ (session::makeSessionFolder (temporary, blocked), nullptr);
    EXPECT_FALSE (temporary.getChildFile (folderName).exists());
}

TEST (Session, PrivateFolderIsRefusedWhenOthersCouldReachIt)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> plant;
    };

    // The second case needs chmod because mkdir applies the umask: with 022, asking for 0703 would
    // give 0701, which others cannot write to.
    const Case cases[] = {
        {"open to the group and others",
         [] (const juce::File& f) { ::mkdir (f.getFullPathName().toRawUTF8(), 0755); }},
        {"writable by others",
         [] (const juce::File& f)
         {
             ::mkdir (f.getFullPathName().toRawUTF8(), 0700);
             ::chmod (f.getFullPathName().toRawUTF8(), 0703);
         }},
        {"a symbolic link to a private folder",
         [] (const juce::File& f)
         {
             // The target is itself private and owned by this user, so the link is the only ground
             // for refusal.
             const auto target = f.getSiblingFile ("elsewhere");
             ::mkdir (target.getFullPathName().toRawUTF8(), 0700);
             target.createSymbolicLink (f, true);
         }},
        {"a plain file", [] (const juce::File& f) { f.replaceWithText ("x"); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Made anew for each case, so that nothing planted earlier is in the way.
        const ScopedTmpDir tmp;
        c.plant (tmp.privateFolder());

        try
        {
            session::getPrivateTempFolder();
            ADD_FAILURE() << "accepted";
        }
        catch (const exception::FileSystem& e)
        {
            EXPECT_EQ (e.getCode(), 3);
            // Only the start is compared, which leaves the text after the path free to differ
            // between cases.
            EXPECT_TRUE (juce::String (e.what()).startsWith ("Unsafe temporary folder : " +
                                                             tmp.privateFolder().getFullPathName()));
        }
    }
}

TEST (Session, PrivateFolderIsRefusedWhenOwnedByAnotherUser)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to give the folder away";

    const ScopedTmpDir tmp;
    ::mkdir (tmp.privateFolder().getFullPathName().toRawUTF8(), 0700);
    // The mode stays 0700, so the owner alone must cause the refusal.
    ASSERT_EQ (::chown (tmp.privateFolder().getFullPathName().toRawUTF8(), 65534, 65534), 0);
    EXPECT_THROW (session::getPrivateTempFolder(), exception::FileSystem);
}
