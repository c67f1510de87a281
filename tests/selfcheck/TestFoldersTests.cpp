/*
 * Checks where the test folders are looked for and which paths under them may be changed. Root
 * names a temporary folder through the environment variable, ReadOnlyScratch fills its test_tmp
 * and locks it, and the tests then read the file modes back after calling getTestTmpFolder. The
 * variable belongs to the whole process, so a Root has to be gone before another test sets its
 * own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "selfcheck/TestFolders.h"
#include "support/export/ExportTestSupport.h"

namespace
{
/** A root named through the environment, with a scratch folder holding read-only files. */
struct Root
{
    // With marked false the variable still names the folder but the marker file is missing, the
    // case in which nothing below it may be changed.
    explicit Root (bool marked = true)
    {
        if (marked)
            folder.getChildFile (tests::rootMarkerName).create();

        ::setenv (tests::rootVariable, folder.getFullPathName().toRawUTF8(), 1);
    }

    ~Root() { ::unsetenv (tests::rootVariable); }

    // The three members are initialised from top to bottom, each from the one above, so their
    // order matters.
    export_test::ScratchFolder scratch;
    juce::File folder = scratch.get();
    // Just a path at first: the tests that need the folder create it themselves.
    juce::File tmp = folder.getChildFile ("test_tmp");
};

// Reads the permission bits without the file type bits. lstat looks at a link itself and not at
// its target, and -1 stands for a failed call because no real mode equals it.
int modeOf (const juce::File& file)
{
    struct stat info
    {
    };

    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int)(info.st_mode & 07777) : -1;
}

void setMode (const juce::File& file, int mode)
{
    ::chmod (file.getFullPathName().toRawUTF8(), (mode_t)mode);
}

/** test_tmp with a read-only file in a read-only folder, and a link to a read-only file outside. */
struct ReadOnlyScratch
{
    // The files and the link have to be made before the folders are locked, since nothing can be
    // added to a folder with mode 0555. Both tests create export_audio_formats before they get
    // here.
    explicit ReadOnlyScratch (Root& root) : tmp (root.tmp)
    {
        nested.replaceWithText ("kept");
        outside.replaceWithText ("outside");
        outside.createSymbolicLink (tmp.getChildFile ("link"), false);

        for (const auto& file : {nested, outside})
            setMode (file, 0444);

        for (const auto& folder : {nested.getParentDirectory(), tmp})
            setMode (folder, 0555);
    }

    // Deleting an entry needs write access to its folder, not to the file, so unlocking the two
    // folders is enough for a later clean-up. Declared after Root in the tests, this object is
    // destroyed first, while the folders still exist.
    ~ReadOnlyScratch()
    {
        for (const auto& folder : {tmp, nested.getParentDirectory()})
            setMode (folder, 0755);
    }

    juce::File tmp;
    juce::File nested = tmp.getChildFile ("export_audio_formats").getChildFile ("test_mix.aiff");
    // Lies beside test_tmp, so it is inside the root but outside the scratch folder.
    juce::File outside = tmp.getSiblingFile ("outside.txt");
};
} // namespace

TEST (TestFoldersTest, TheFoldersHangOffTheRootTheEnvironmentNames)
{
    const Root root;

    EXPECT_EQ (tests::getSourceTreeRoot(), root.folder);
    EXPECT_EQ (tests::getTestTmpFolder(), root.tmp);
    EXPECT_EQ (tests::getTestResourcesFolder(), root.folder.getChildFile ("test_resources"));
    EXPECT_EQ (tests::getFixtureProjectFile(),
               root.folder.getChildFile ("test_resources/rock10s/rock10s.kov4r"));
    EXPECT_EQ (tests::getFixtureStemFiles()[3],
               root.folder.getChildFile ("test_resources/rock10s/Resources/0/other.wav"));

    // Looking creates nothing.
    EXPECT_FALSE (root.tmp.exists());
}

TEST (TestFoldersTest, ARelativeRootFromTheEnvironmentIsNoRoot)
{
    ::setenv (tests::rootVariable, "some/where", 1);

    EXPECT_EQ (tests::getSourceTreeRoot(), juce::File());
    EXPECT_EQ (tests::getTestTmpFolder(), juce::File());
    // Without a root, even a folder named test_tmp in the working directory does not count as
    // scratch.
    EXPECT_FALSE (tests::isScratchPath (juce::File::getCurrentWorkingDirectory().getChildFile ("test_tmp")));

    ::unsetenv (tests::rootVariable);
    // With the variable gone a root is found again, so the empty results above came from the
    // relative value.
    EXPECT_NE (tests::getSourceTreeRoot(), juce::File());
}

TEST (TestFoldersTest, AReadOnlyScratchFolderIsMadeWritableForItsOwnerOnly)
{
    Root root;
    root.tmp.getChildFile ("export_audio_formats").createDirectory();
    const ReadOnlyScratch scratch (root);

    // This call also changes the modes as a side effect, so it has to come before the checks on
    // them.
    EXPECT_EQ (tests::getTestTmpFolder(), root.tmp);

    // The owner's write bit, 0200, is the one bit added: 0555 becomes 0755 and 0444 becomes 0644.
    EXPECT_EQ (modeOf (root.tmp), 0755);
    EXPECT_EQ (modeOf (scratch.nested.getParentDirectory()), 0755);
    EXPECT_EQ (modeOf (scratch.nested), 0644);
    EXPECT_EQ (scratch.nested.loadFileAsString(), "kept");

    // The link is not followed out of the scratch folder.
    EXPECT_EQ (modeOf (scratch.outside), 0444);
}

TEST (TestFoldersTest, AnUnmarkedRootIsNeverTouched)
{
    Root root (false);
    root.tmp.getChildFile ("export_audio_formats").createDirectory();
    const ReadOnlyScratch scratch (root);

    // The path is still answered without the marker; what is left out is the change of modes.
    EXPECT_EQ (tests::getTestTmpFolder(), root.tmp);

    EXPECT_EQ (modeOf (root.tmp), 0555);
    EXPECT_EQ (modeOf (scratch.nested), 0444);
    EXPECT_FALSE (tests::isScratchPath (root.tmp.getChildFile ("export_audio_formats")));
}

TEST (TestFoldersTest, OnlyPathsInsideTheScratchFolderMayChange)
{
    const Root root;
    // The name begins with the root's own full name, so a comparison of bare text prefixes would
    // take this folder for a part of the root.
    const auto elsewhere = root.folder.getSiblingFile (root.folder.getFileName() + "-elsewhere");
    elsewhere.createDirectory();
    root.tmp.createDirectory();
    elsewhere.createSymbolicLink (root.tmp.getChildFile ("link"), false);

    struct Case
    {
        juce::File path;
        bool mayChange;
    };

    // Paths need not exist to be judged, as with test_mix.wav. test_tmp_other shares the text
    // prefix but is a different folder, and the link is refused together with what lies behind it
    // because it leads out of test_tmp.
    const Case cases[] = {
        {root.tmp, true},
        {root.tmp.getChildFile ("export_audio_formats"), true},
        {root.tmp.getChildFile ("export_audio_formats/test_mix.wav"), true},
        {root.folder, false},
        {root.folder.getChildFile ("test_resources/rock10s/rock10s.kov4r"), false},
        {root.folder.getChildFile ("test_tmp_other"), false},
        {root.tmp.getChildFile ("link"), false},
        {root.tmp.getChildFile ("link/file.wav"), false},
        {elsewhere, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (tests::isScratchPath (c.path), c.mayChange) << c.path.getFullPathName();

    // This folder is a sibling of the scratch folder and not part of it, so it has to be removed
    // here.
    elsewhere.deleteRecursively();
}
