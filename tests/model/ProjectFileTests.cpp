/*
 * Saves projects through a ModelController and checks the resulting folder, the shown messages and
 * the error log. The fixture gives each of its tests an unused base folder, a controller and fake
 * separation jobs. From there importWithSeparation() imports one song and completes a two-stem
 * separation, and the test saves, edits node properties and saves again. Shown messages live in
 * the MessageDisplayer singleton, outside the controller, so a test that expects a message clears
 * it before going on. The two ProjectFileNames tests need no controller and call static
 * ProjectFile functions directly.
 */
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/errors/ErrorLog.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"
#include "model/ModelController.h"
#include "model/ProjectFile.h"
#include "support/TestEnvironment.h"
#include "support/model/ModelTestSupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using model_test::FakeSeparationJobs;

juce::StringArray names (std::initializer_list<const char*> list)
{
    juce::StringArray array;
    for (const auto* name : list)
        array.add (name);
    return array;
}

// The user sees this one text whatever the reason for the refusal. The log entry is what names the
// target.
const juce::String saveFailureText =
    "Unable to save project, make sure you have the proper access rights and try again";

// Members are built in declaration order, so the fake jobs are installed before SetUp() creates
// the controller that will use them.
class ProjectFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings::setUpStorage (*settingsHolder);
        // Takes the first unused name, such as project_file and then project_file2, so leftovers
        // of one test cannot appear in the listings of another.
        base = test_support::getTemporaryHome().getNonexistentChildFile ("project_file", {}, false);
        base.createDirectory();
        controller = std::make_unique<model::ModelController>();
    }

    void TearDown() override
    {
        // The controller and its projects are destroyed while the fake jobs are still registered;
        // the global pointer is cleared last.
        controller.reset();
        UI::MessageDisplayer::deleteInstance();
        model::SeparationJobs::set (nullptr);
    }

    /** Imports song.wav and gives it an "Acapella" separation with changed mixing settings. */
    model::Project& importWithSeparation()
    {
        controller->openFiles (
            {model_test::writeWav (base.getChildFile ("input/song.wav")).getFullPathName()});
        auto& project = *controller->getProject (controller->getCurrentProjectIndex());
        project.requestSeparation (1);
        // nextId is the id the next job will get, so nextId - 1 is the job that
        // requestSeparation() has just started. Each pair is a file name and its stem type:
        // voice.wav is type 0 and other.wav type 4, which the saved XML repeats.
        jobs.finish (jobs.nextId - 1, base.getChildFile ("engine"), {{"voice.wav", 0}, {"other.wav", 4}});
        // The result reaches the project through the message loop, so messages must be pumped
        // before separation 1 can be looked up below.
        EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return project.hasSeparations(); }));

        // Changes stem 0 alone. Stem 1 keeps its defaults, so one saved file covers both edited
        // and untouched settings.
        auto stem = project.getSeparations().at (1)->stems[0]->node;
        stem.setProperty (ids::gain, 0.5, nullptr);
        stem.setProperty (ids::solo, true, nullptr);
        stem.setProperty (ids::strength, 2.5, nullptr);
        stem.setProperty (ids::bypass, false, nullptr);
        return project;
    }

    // Looks the project up again on each call, because opening another file changes which index is
    // current.
    model::Project& current() { return *controller->getProject (controller->getCurrentProjectIndex()); }

    // Lists everything below the folder as relative paths, dot files included, so a forgotten
    // temporary file shows up. The order of directory entries is not defined, hence the sort; it
    // is case-sensitive, which the expected lists follow. A plain file or a missing folder gives
    // an empty list.
    static juce::StringArray listFolder (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry :
             juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getRelativePathFrom (folder));
        names.sort (false);
        return names;
    }

    settings::SharedSettings settingsHolder;
    juce::File base;
    FakeSeparationJobs& jobs = FakeSeparationJobs::install();
    std::unique_ptr<model::ModelController> controller;
};

TEST_F (ProjectFileTest, SaveAsWritesTheFileThatReopensWithTheSameValues)
{
    importWithSeparation();
    // The parent "saved" does not exist yet, so the save has to create it. The last part, "Mix",
    // becomes both the project name and the file name.
    const auto folder = base.getChildFile ("saved/Mix");

    controller->saveCurrentProjectAs (folder);

    const auto file = folder.getChildFile ("Mix.kov4r");
    ASSERT_TRUE (file.existsAsFile()) << model_test::shownMessages().joinIntoString ("|");
    EXPECT_EQ (controller->getRecentFiles().getFile (0), file);
    EXPECT_EQ (current().getName(), "Mix");
    EXPECT_EQ (current().getFolder(), folder);
    EXPECT_FALSE (current().isModified());
    EXPECT_TRUE (controller->canSaveInPlace());
    // The audio is copied along with the project file: the song directly in Resources, the stems
    // in a subfolder named after the separation type, here 1.
    EXPECT_EQ (listFolder (folder), names ({"Mix.kov4r", "Resources", "Resources/1", "Resources/1/other.wav",
                                            "Resources/1/voice.wav", "Resources/song.wav"}));

    // The framework's XML text: declaration, empty line, CRLF everywhere, element and attribute order.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<kovra_stems "));
    EXPECT_TRUE (text.endsWith ("</kovra_stems>\r\n"));
    // With each CRLF pair taken out, a lone CR or LF would still be found; -1 means there was
    // none.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1);

    juce::ChildProcess lint;
    // A second, independent parser judges the file. xmllint has to be installed, or the test stops
    // here. It prints nothing for well-formed input, and its output is read to the end before the
    // exit code is asked for.
    ASSERT_TRUE (lint.start (juce::StringArray ("xmllint", "--noout", file.getFullPathName())));
    EXPECT_TRUE (lint.readAllProcessOutput().isEmpty());
    EXPECT_EQ (lint.getExitCode(), 0u);

    const auto document = juce::parseXML (file);
    // Joins the attributes in document order, so the comparisons below fix their order as well as
    // their values.
    auto attributes = [] (const juce::XmlElement& e)
    {
        juce::StringArray pairs;
        for (int i = 0; i < e.getNumAttributes(); ++i)
            pairs.add (e.getAttributeName (i) + "=" + e.getAttributeValue (i));
        return pairs.joinIntoString (" ");
    };

    EXPECT_EQ (document->getTagName(), "kovra_stems");
    EXPECT_EQ (attributes (*document), "file_version=1 algorithm=1 kovra_version=4.1");
    EXPECT_EQ (attributes (*document->getChildElement (0)), "file_name=song.wav activated=0");
    EXPECT_EQ (attributes (*document->getChildElement (1)), "type=1");
    EXPECT_EQ (attributes (*document->getChildElement (1)->getChildElement (0)),
               "type=0 file_name=voice.wav gain=0.5 solo=1 mute=0 strength=2.5 bypass=0");
    // The untouched stem shows the defaults: gain 1.0, strength 4.0 and bypass on.
    EXPECT_EQ (attributes (*document->getChildElement (1)->getChildElement (1)),
               "type=4 file_name=other.wav gain=1.0 solo=0 mute=0 strength=4.0 bypass=1");

    // The saved project stays open at index 0, so the reopened copy gets index 1 and its node the
    // type "1_project".
    controller->openProject (file.getFullPathName());
    auto& reopened = current();
    const auto& node = reopened.getNode();

    EXPECT_EQ (model_test::shownMessages(), juce::StringArray());
    EXPECT_EQ (node.getType().toString(), "1_project");
    EXPECT_EQ (KovraValueTree::getString (node, ids::projectName), "Mix");
    EXPECT_EQ (KovraValueTree::getString (node, ids::selectedSeparation), "1");
    // juce::Array<int> (1) is an array holding the single value 1, not an array of size 1.
    EXPECT_EQ (KovraValueTree::getIntArray (node, ids::availableSeparation), juce::Array<int> (1));
    EXPECT_FALSE (KovraValueTree::getBool (node, ids::statusChanged));
    EXPECT_FALSE (KovraValueTree::getBool (reopened.getOriginalTrack()->node, ids::activated));

    const auto stem = reopened.getSeparations().at (1)->stems[0]->node;
    EXPECT_EQ (KovraValueTree::getDouble (stem, ids::gain), 0.5);
    EXPECT_EQ (KovraValueTree::getDouble (stem, ids::strength), 2.5);
    EXPECT_TRUE (KovraValueTree::getBool (stem, ids::solo));
    EXPECT_FALSE (KovraValueTree::getBool (stem, ids::mute));
    EXPECT_FALSE (KovraValueTree::getBool (stem, ids::bypass));
    // The track elements carry no display name, so "Vocals" has to be worked out while opening.
    EXPECT_EQ (KovraValueTree::getString (stem, ids::trackName), "Vocals");
    // Writing the reopened project again must give the same document, so nothing is lost or
    // altered by a round trip.
    EXPECT_EQ (reopened.createXml()->toString(), document->toString());
}

TEST_F (ProjectFileTest, SavingInPlaceLeavesExactlyOneProjectFile)
{
    importWithSeparation();
    const auto folder = base.getChildFile ("Mix");
    controller->saveCurrentProjectAs (folder);
    // A second project file in the folder, under another name, which saving in place has to clear
    // away.
    folder.getChildFile ("old.kov4r").replaceWithText ("stray");

    current().getSeparations().at (1)->stems[1]->node.setProperty (ids::mute, true, nullptr);
    controller->saveProject();
    // Saves again with nothing changed in between: the project's own file must survive the
    // clean-up and no second one may appear.
    controller->saveProject();

    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    EXPECT_TRUE (folder.getChildFile ("Mix.kov4r").loadFileAsString().contains ("mute=\"1\""));
    EXPECT_EQ (model_test::shownMessages(), juce::StringArray());
}

TEST_F (ProjectFileTest, ASaveThatFailsHalfWayKeepsThePreviousFile)
{
    importWithSeparation();
    const auto folder = base.getChildFile ("Mix");
    controller->saveCurrentProjectAs (folder);
    const auto file = folder.getChildFile ("Mix.kov4r");
    const auto before = file.loadFileAsString();

    current().getSeparations().at (1)->stems[1]->node.setProperty (ids::gain, 0.25, nullptr);

    // Tests run as root, where folder rights stop nothing: a file size limit cuts the write short.
    const auto child = fork();
    ASSERT_NE (child, -1);

    if (child == 0)
    {
        // By default SIGXFSZ kills the process. When it is ignored, the write fails with an error
        // instead, which is what the save has to handle.
        std::signal (SIGXFSZ, SIG_IGN);
        // The XML declaration and the empty line take 42 bytes and "<kovra_stems " another 13, so
        // byte 64 falls inside the first attribute and the file can never be complete.
        const rlimit limit{64, 64};
        setrlimit (RLIMIT_FSIZE, &limit);

        try
        {
            current().save();
        }
        catch (const exception::ProjectModelSave& failure)
        {
            // Exit code 0 means the expected exception text, 2 another text and 1 a save that did
            // not throw. _exit() skips exit handlers and static destructors, so the child ends
            // here and does not run on as a second copy of the test program.
            _exit (juce::String (failure.what()) ==
                           "Project Save failed : unable to write xml file to " + file.getFullPathName()
                       ? 0
                       : 2);
        }

        _exit (1);
    }

    int status = 0;
    waitpid (child, &status, 0);
    // Fails if a signal ended the child, since the exit code would then mean nothing.
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);

    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1)
        << "the temporary file is removed";
}

TEST_F (ProjectFileTest, TheNextSaveRemovesWhatAKilledSaveLeftBehind)
{
    importWithSeparation();
    const auto folder = base.getChildFile ("Mix");
    controller->saveCurrentProjectAs (folder);

    // A save killed before its rename, once as a plain file and once where the name is a link: the
    // link goes, what it points at stays.
    const auto staleFile = folder.getChildFile (".Mix.kov4r.saving");
    const auto outside = base.getChildFile ("outside.txt");
    ASSERT_TRUE (outside.replaceWithText ("the user's"));

    for (const auto linked : {false, true})
    {
        SCOPED_TRACE (linked ? "link" : "file");
        ASSERT_TRUE (linked ? outside.createSymbolicLink (staleFile, true)
                            : staleFile.replaceWithText ("<half"));

        controller->saveProject();

        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*"),
                   juce::Array<juce::File> (folder.getChildFile ("Mix.kov4r")));
        // A save that wrote through the link would have replaced this text.
        EXPECT_EQ (outside.loadFileAsString(), "the user's");
    }

    // A Save As killed before its rename leaves its copy beside the target.
    const auto staleCopy = base.getChildFile (".Other.saving");
    // Staging folders are named after the target. If this one were reused without being emptied,
    // half.wav would end up in the listing of Other.
    ASSERT_TRUE (staleCopy.getChildFile ("Resources/half.wav").create());
    controller->saveCurrentProjectAs (base.getChildFile ("Other"));

    EXPECT_EQ (model_test::shownMessages(), juce::StringArray());
    EXPECT_FALSE (staleCopy.exists());
    EXPECT_EQ (listFolder (base.getChildFile ("Other")),
               names ({"Other.kov4r", "Resources", "Resources/1", "Resources/1/other.wav",
                       "Resources/1/voice.wav", "Resources/song.wav"}));
}

TEST_F (ProjectFileTest, SaveAsRefusesToReplaceAnythingButAnEarlierProject)
{
    importWithSeparation();
    const auto projectFolder = current().getFolder();

    // Foreign has the shape of a project, with a Resources folder and a .kov4r file of its own
    // name, but letter.txt is something a save does not write.
    const auto foreign = base.getChildFile ("Foreign");
    foreign.getChildFile ("Resources").createDirectory();
    foreign.getChildFile ("letter.txt").replaceWithText ("keep me");
    foreign.getChildFile ("Resources/take.wav").replaceWithText ("keep me");
    foreign.getChildFile ("Foreign.kov4r").replaceWithText ("keep me");
    const auto plainFile = base.getChildFile ("plain");
    plainFile.replaceWithText ("keep me");

    // The last two targets overlap the open project: one contains its folder, the other lies
    // inside its Resources. Replacing the first would delete the audio being copied, and the
    // second would copy the project into itself.
    const juce::File refused[] = {foreign, plainFile, projectFolder.getParentDirectory(),
                                  projectFolder.getChildFile ("Resources/inner")};

    for (const auto& target : refused)
    {
        const auto before = listFolder (target);
        controller->saveCurrentProjectAs (target);

        EXPECT_EQ (model_test::shownMessages(), juce::StringArray (saveFailureText))
            << target.getFullPathName();
        EXPECT_TRUE (error_handler::readErrorLog().contains (
            "Project Save As failed : unable to copy project to " + target.getFullPathName()));
        // For the plain file both lists are empty, so its content is checked separately after the
        // loop.
        EXPECT_EQ (listFolder (target), before);
        EXPECT_EQ (current().getFolder(), projectFolder);
        EXPECT_EQ (current().getName(), "song");
        // A refused save must not count as saved: the folder, the name "song" and the modified
        // mark all stay.
        EXPECT_TRUE (current().isModified());
        // Without this the next target would find two messages where one is expected.
        UI::MessageDisplayer::deleteInstance();
    }

    EXPECT_EQ (plainFile.loadFileAsString(), "keep me");
    // Staging names begin with a dot, so this pattern finds any of them beside the targets.
    EXPECT_EQ (base.findChildFiles (juce::File::findFilesAndDirectories, false, ".*").size(), 0)
        << "no staging folder is left behind";
}

TEST_F (ProjectFileTest, SaveAsReplacesAnEarlierProjectAndRedirectsRunningJobs)
{
    importWithSeparation();
    // This separation is never finished, so its job is still running when the project moves.
    current().requestSeparation (3);
    const auto jobId = jobs.nextId - 1;

    const auto earlier = base.getChildFile ("Mix");
    earlier.getChildFile ("Resources").createDirectory();
    // Its name differs from the folder's, so the old file would remain beside Mix.kov4r if the
    // folder were merged and not replaced.
    earlier.getChildFile ("Old.kov4r").replaceWithText ("<kovra_stems/>");
    earlier.getChildFile ("Resources/old.wav").replaceWithText ("old");

    controller->saveCurrentProjectAs (earlier);

    EXPECT_EQ (model_test::shownMessages(), juce::StringArray());
    EXPECT_EQ (listFolder (earlier), names ({"Mix.kov4r", "Resources", "Resources/1", "Resources/1/other.wav",
                                             "Resources/1/voice.wav", "Resources/song.wav"}));
    // A job that kept the old path would deliver its stems to the folder the project has left.
    EXPECT_EQ (jobs.jobs[jobId].resultDirectory, earlier.getChildFile ("Resources/3").getFullPathName());

    // Into its own folder it saves in place and adds nothing to the recent files.
    controller->clearRecentFiles();
    controller->saveCurrentProjectAs (earlier);
    EXPECT_EQ (controller->getRecentFiles().getNumFiles(), 0);
    EXPECT_TRUE (earlier.getChildFile ("Mix.kov4r").existsAsFile());
}

TEST (ProjectFileNames, SaveAsProposesTheFirstFreeNumberedFolder)
{
    const auto base = test_support::getTemporaryHome().getChildFile ("proposals");

    for (const auto* existing : {"Song", "Song(1)", "Take(3)", "Take(4)", "Empty()", "Big(99999999999)"})
        base.getChildFile (existing).createDirectory();

    struct Case
    {
        const char* name;
        const char* proposed;
    };

    // "Song" and "Song(1)" are taken, so both lead to Song(2); Take(3) passes the taken Take(4)
    // and gives Take(5). Empty brackets count up to 0. The number in Big does not fit in 32 bits,
    // so nothing is proposed.
    const Case cases[] = {{"Song", "Song(2)"},     {"New", "New"},         {"Take(3)", "Take(5)"},
                          {"Empty()", "Empty(0)"}, {"Song(1)", "Song(2)"}, {"Big(99999999999)", ""}};

    for (const auto& c : cases)
    {
        const auto proposal = model::ProjectFile::proposeSaveAsFolder (base, c.name);
        // Getting the base folder itself back means there is no proposal, written as an empty
        // string in the table.
        EXPECT_EQ (proposal == base ? juce::String() : proposal.getFileName(), c.proposed) << c.name;
    }
}

TEST (ProjectFileNames, VersionsCompareAsText)
{
    // The comparison with 4.1 goes character by character: "10.0" is older because '1' sorts
    // before '4', and "4" because it is a mere beginning of "4.1". "4.10" continues past "4.1" and
    // so is not older.
    for (const auto* older : {"", "4.0", "3.9", "10.0", "4"})
        EXPECT_TRUE (model::ProjectFile::isOlderVersion (older)) << older;

    for (const auto* notOlder : {"4.1", "4.2", "5", "4.10"})
        EXPECT_FALSE (model::ProjectFile::isOlderVersion (notOlder)) << notOlder;
}

} // namespace
