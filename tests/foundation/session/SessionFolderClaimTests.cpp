/*
 * Runs session::SessionFolderClaim against real folders, links and lock files. A SessionFixture
 * fills a session folder, a claim is made on its base and name, removeFolder is called with the
 * project pattern, and the disk is inspected afterwards. The returned bool is checked together
 * with what is left, since a refusal and a partial removal both give false.
 */
#include <gtest/gtest.h>

#include "foundation/session/SessionFolderClaim.h"
#include "support/TestEnvironment.h"

namespace
{
constexpr const char* projectFiles = "*.kov4r";

/** A session folder in a fresh folder of the temporary home, with what a run leaves in it. */
struct SessionFixture
{
    // ASSERT macros return from the function they stand in, which GoogleTest does not allow in a
    // constructor, so the work sits in a void method. A failure there ends populate early but not
    // the test that owns the fixture.
    SessionFixture() { populate(); }

    void populate() const
    {
        ASSERT_TRUE (outside.createDirectory());
        ASSERT_TRUE (outside.getChildFile ("mine.wav").replaceWithText ("the user's"));

        for (const auto* path :
             {"0/Resources/song.wav", "0/Resources/2/vocals.wav", "engine/3/download.part"})
            ASSERT_TRUE (write (path));

        // Both links need the loop above to have run, because write creates the folders they are
        // placed in.
        ASSERT_TRUE (outside.createSymbolicLink (folder.getChildFile ("0/link to a folder"), true));
        ASSERT_TRUE (
            outside.getChildFile ("mine.wav").createSymbolicLink (folder.getChildFile ("link.wav"), true));
    }

    bool write (const juce::String& path) const
    {
        const auto file = folder.getChildFile (path);
        return file.getParentDirectory().createDirectory() && file.replaceWithText (path);
    }

    juce::File lockFile() const { return folder.getSiblingFile ("." + folder.getFileName() + ".lock"); }

    // Members are initialised in this order before populate runs, so base and name must stay ahead
    // of folder and outside, which are built from them.
    juce::File base = test_support::getTemporaryHome().getChildFile ("private").getNonexistentSibling();
    juce::String name = "1_Jan_2027_120509am";
    juce::File folder = base.getChildFile (name);
    juce::File outside = base.getChildFile ("outside");
};
} // namespace

TEST (SessionFolderClaim, RemovesTheFolderButNeverFollowsALink)
{
    const SessionFixture f;
    session::SessionFolderClaim claim (f.base, f.name);
    ASSERT_TRUE (claim.isHeld());
    EXPECT_TRUE (f.lockFile().existsAsFile());

    EXPECT_TRUE (claim.removeFolder (projectFiles));
    EXPECT_FALSE (claim.isHeld());
    EXPECT_FALSE (f.folder.exists());
    EXPECT_FALSE (f.lockFile().exists());
    // The unchanged content shows that both links were removed as links, without touching what
    // they point to.
    EXPECT_EQ (f.outside.getChildFile ("mine.wav").loadFileAsString(), "the user's");
}

TEST (SessionFolderClaim, AProjectSavedInsideStaysWithTheFoldersLeadingToIt)
{
    const SessionFixture f;
    ASSERT_TRUE (f.write ("0/saved here/saved here.kov4r"));
    ASSERT_TRUE (f.write ("0/saved here/Resources/song.wav"));
    // The star also matches no characters at all, so a file named just .kov4r counts as a project.
    ASSERT_TRUE (f.write ("named/.kov4r"));
    ASSERT_TRUE (f.folder.getChildFile ("a folder.kov4r").createDirectory()); // not a project file
    session::SessionFolderClaim claim (f.base, f.name);

    EXPECT_FALSE (claim.removeFolder (projectFiles));

    juce::StringArray left;

    for (const auto& entry : f.folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        left.add (entry.getRelativePathFrom (f.folder));

    // Directory order is not fixed, so the list is sorted, with case respected: Resources comes
    // before saved here.kov4r.
    left.sort (false);
    EXPECT_EQ (left, juce::StringArray ({"0", "0/saved here", "0/saved here/Resources",
                                         "0/saved here/Resources/song.wav", "0/saved here/saved here.kov4r",
                                         "named", "named/.kov4r"}))
        << left.joinIntoString (", ");
    EXPECT_FALSE (claim.isHeld());
}

TEST (SessionFolderClaim, AFolderAnotherRunStillUsesStaysWhole)
{
    const SessionFixture f;
    auto first = std::make_unique<session::SessionFolderClaim> (f.base, f.name);
    session::SessionFolderClaim second (f.base, f.name); // a run started in the same second
    ASSERT_TRUE (first->isHeld());
    ASSERT_TRUE (second.isHeld());

    // Both claims are held at once, so a hold is shared. Removal is refused until the other holder
    // is gone, which first.reset() brings about for the second claim.
    EXPECT_FALSE (first->removeFolder (projectFiles));
    EXPECT_TRUE (f.folder.getChildFile ("0/Resources/song.wav").existsAsFile());
    first.reset();

    EXPECT_TRUE (second.removeFolder (projectFiles));
    EXPECT_FALSE (f.folder.exists());

    // A later run of that name starts on a fresh lock file.
    session::SessionFolderClaim later (f.base, f.name);
    EXPECT_TRUE (later.isHeld());
    EXPECT_TRUE (f.lockFile().existsAsFile());
}

TEST (SessionFolderClaim, ALinkInPlaceOfTheFolderOrNoNameRemovesNothing)
{
    const SessionFixture f;
    const auto link = f.base.getChildFile ("linked session");
    ASSERT_TRUE (f.outside.createSymbolicLink (link, true));

    session::SessionFolderClaim linked (f.base, "linked session");
    EXPECT_FALSE (linked.removeFolder (projectFiles));
    EXPECT_TRUE (f.outside.getChildFile ("mine.wav").existsAsFile());
    EXPECT_TRUE (link.isSymbolicLink());

    // Names that would make the temporary folder itself, or a folder outside it, the session folder.
    for (const auto* name : {"", ".", "..", "0/../..", "/"})
    {
        // The session folder serves as the base here, so "." would name that folder itself, while
        // ".." and "0/../.." would both lead to f.base.
        session::SessionFolderClaim unnamed (f.folder, name);
        EXPECT_FALSE (unnamed.isHeld()) << name;
        EXPECT_FALSE (unnamed.removeFolder (projectFiles)) << name;
    }

    EXPECT_TRUE (f.folder.getChildFile ("0/Resources/song.wav").existsAsFile());
}
