/*
 * Runs the model controller against real files, settings and dialogs. Tests act on it in three
 * ways: direct calls, application commands, and properties written to the root tree, which the
 * controller hears as requests and then clears or corrects. Results are read from the controller,
 * from the tree and from the messages shown, because these have to agree. Separation jobs and file
 * choosers are replaced by scripted ones where a test needs to decide the answer. The fixture
 * builds a new controller for each test and clears the process-wide helpers afterwards.
 */
#include "foundation/commands/CommandIDs.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/session/PrivateTempFolder.h"
#include "foundation/session/Session.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"
#include "model/ModelController.h"
#include "model/ProjectFile.h"
#include "service/BackgroundWork.h"
#include "support/EnumPrinters.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TestEnvironment.h"
#include "support/model/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace
{

class ModelControllerTest : public ::testing::Test
{
protected:
    // The settings storage must be ready before the controller is made, since the controller loads
    // its recent files from it. The input folder is only a free name at this point and is not
    // created here.
    void SetUp() override
    {
        settings::setUpStorage (*settingsHolder);
        input = test_support::getTemporaryHome().getNonexistentChildFile ("input", {}, false);
        controller = std::make_unique<model::ModelController>();
        root = controller->getRootHandle().tree;
    }

    // The controller goes first, while the services its projects may still use exist. The last
    // line leaves no fake job source behind for the next test.
    void TearDown() override
    {
        controller.reset();
        API::BackgroundWork::stop();
        UI::MessageDisplayer::deleteInstance();
        model::SeparationJobs::set (nullptr);
    }

    // Returns the path as text, the form openFiles takes. The default of 100 samples keeps the
    // files tiny.
    juce::String wav (const juce::String& name, juce::int64 samples = 100)
    {
        return model_test::writeWav (input.getChildFile (name), samples).getFullPathName();
    }

    juce::Array<int> listed (const juce::Identifier& property) const
    {
        return KovraValueTree::getIntArray (root, property);
    }

    /** Answers the one open question dialog with its first (1) or second (0) button. */
    static void answer (bool first)
    {
        // Addresses the dialog by 0, so it works only while the question is the first one open. A
        // failed assertion here leaves this helper but not the calling test.
        auto* dialog = UI::MessageDisplayer::getInstance()->getDialog (0);
        ASSERT_NE (dialog, nullptr);
        auto* view = dialog->getView();
        (first ? view->getFirstButton() : view->getSecondButton()).triggerClick();
        // triggerClick only posts the click. Without pumping messages until the dialog has gone,
        // the caller would check the state from before the answer.
        test_support::pumpMessagesUntil ([]
                                         { return ! UI::MessageDisplayer::getInstance()->hasMessage (0); });
    }

    void invoke (juce::CommandID id)
    {
        juce::ApplicationCommandTarget::InvocationInfo info (id);
        // Calls the controller directly, without a command manager, so the command runs even if
        // its info would show it as disabled.
        ASSERT_TRUE (controller->perform (info));
    }

    // Reads what is in the shared settings now. A key that was never stored gives an empty string,
    // the same as a stored empty value.
    static juce::String setting (const juce::Identifier& key)
    {
        settings::SharedSettings holder;
        return holder->getUserSettings()->getValue (key.toString());
    }

    // Asks the controller afresh each time, so the flags reflect its state at the moment of the
    // call.
    juce::ApplicationCommandInfo infoFor (juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        controller->getCommandInfo (id, info);
        return info;
    }

    settings::SharedSettings settingsHolder;
    juce::File input;
    std::unique_ptr<model::ModelController> controller;
    juce::ValueTree root;
};

TEST_F (ModelControllerTest, ImportMakesOneProjectPerReadableFile)
{
    // 180100 samples exceed 30 minutes, or 1800 seconds, only at about 100 samples per second or
    // fewer, so the file stays small and is still too long.
    controller->openFiles ({wav ("a.wav"), wav ("long.wav", 180100), wav ("c.wav")});

    // The refused file used up index 1, so the third file gets 2 and not 1. Code that walks the
    // projects must use this list and not count from 0.
    EXPECT_EQ (controller->getProjectIndices(), juce::Array<int> (0, 2));
    EXPECT_EQ (listed (ids::projects), juce::Array<int> (0, 2));
    EXPECT_TRUE (root.getChildWithName ("0_project").isValid());
    EXPECT_FALSE (root.getChildWithName ("1_project").isValid());
    // Each successful import becomes the current project, so the last readable file wins.
    EXPECT_EQ (controller->getCurrentProjectIndex(), 2);
    EXPECT_EQ (KovraValueTree::getInt (root, ids::crtProject), 2);
    EXPECT_EQ (model_test::shownMessages(),
               juce::StringArray ("Audio sources longer than 30min are not supported"));
    EXPECT_TRUE (KovraValueTree::getBool (root.getChildWithName (ids::transportPlayer), ids::loaded));
    EXPECT_TRUE (controller->hasUnsavedProjects());
    // A fresh import has no project file yet, so there is nowhere to save in place and only saving
    // under a chosen name can work.
    EXPECT_FALSE (controller->canSaveInPlace());
}

TEST_F (ModelControllerTest, ImportOfOnlyBadFilesShowsEachFailureAndTheHomePage)
{
    // No WAV has been written in this test, so the folder does not exist yet and has to be made
    // before the text file.
    input.createDirectory();
    const auto notAudio = input.getChildFile ("x.au");
    notAudio.replaceWithText ("not audio");

    controller->openFiles ({notAudio.getFullPathName(), input.getChildFile ("gone.wav").getFullPathName()});

    // The first failure does not end the import: the second file is still tried and gets its own
    // message.
    EXPECT_EQ (model_test::shownMessages(),
               juce::StringArray ("Unable to create project due to file error",
                                  "Unable to load new source file into project"));
    EXPECT_TRUE (controller->getProjectIndices().isEmpty());
    // -1 stands for no current project, both in the controller and in the tree property.
    EXPECT_EQ (controller->getCurrentProjectIndex(), -1);
    EXPECT_EQ (KovraValueTree::getInt (root, ids::crtProject), -1);
}

TEST_F (ModelControllerTest, ARunWithoutAFolderOfItsOwnSaysSoAtImportAndUsesNoSharedOne)
{
    // A session name has to be set for the shared path below to be a meaningful one to look for.
    setSessionName (session::makeSessionName (juce::Time::getCurrentTime()));
    const auto shared = session::getPrivateTempFolder().getChildFile (getSessionName());
    // The stored error is shown at import with its %1 filled in, giving "in /nowhere".
    setSessionFolderUnavailable (exception::FileSystem (
        text::MessageText ("Unable to create a working folder for this session in %1", {"/nowhere"}), 3));

    controller->openFiles ({wav ("a.wav")});

    EXPECT_EQ (model_test::shownMessages(),
               juce::StringArray ("Unable to create a working folder for this session in /nowhere"));
    EXPECT_TRUE (controller->getProjectIndices().isEmpty());
    EXPECT_FALSE (shared.exists()) << "a folder of the session's bare name could be another run's";
    // The name is global state, so it is emptied again for the tests that follow.
    setSessionName ({});
}

TEST_F (ModelControllerTest, RequestsThroughTheRootAreCarriedOutAndCleared)
{
    juce::StringArray dropped (wav ("a.wav"), wav ("b.wav"));
    // Writing the property is the request itself. The controller handles it inside this call, so
    // the projects exist on the next line.
    root.setProperty (ids::pathToOpen, dropped, nullptr);

    EXPECT_EQ (controller->getProjectIndices(), juce::Array<int> (0, 1));
    // Emptying the request matters because the tree reports only changes: dropping the same files
    // again would otherwise be an equal value that nobody hears.
    EXPECT_TRUE (KovraValueTree::getStringArray (root, ids::pathToOpen).isEmpty());
    EXPECT_EQ (controller->getCurrentProjectIndex(), 1);

    root.setProperty (ids::crtProject, 0, nullptr);
    EXPECT_EQ (controller->getCurrentProjectIndex(), 0);

    root.setProperty (ids::crtProject, -1, nullptr);
    EXPECT_EQ (controller->getCurrentProjectIndex(), -1);
    // Having no current project also unloads the player and disables both save commands.
    EXPECT_FALSE (KovraValueTree::getBool (root.getChildWithName (ids::transportPlayer), ids::loaded));
    EXPECT_TRUE (infoFor (CommandIDs::saveProject).flags & juce::ApplicationCommandInfo::isDisabled);
    EXPECT_TRUE (infoFor (CommandIDs::saveProjectAs).flags & juce::ApplicationCommandInfo::isDisabled);

    root.setProperty (ids::crtProject, 7, nullptr);
    EXPECT_EQ (controller->getCurrentProjectIndex(), -1) << "no such project";

    // A project whose files went away is dropped when it is selected.
    controller->getProject (1)->getSourceFile().deleteFile();
    // The failed selection is undone everywhere: the current index and the request go back to -1,
    // and index 1 leaves both the controller's list and the tree's. Project 0 is untouched.
    root.setProperty (ids::crtProject, 1, nullptr);
    EXPECT_EQ (controller->getCurrentProjectIndex(), -1);
    EXPECT_EQ (KovraValueTree::getInt (root, ids::crtProject), -1) << "the request names no project any more";
    EXPECT_EQ (controller->getProjectIndices(), juce::Array<int> (0));
    EXPECT_EQ (listed (ids::projects), juce::Array<int> (0));
    EXPECT_EQ (model_test::shownMessages(),
               juce::StringArray ("The selected project seems corrupted and cannot be loaded"));
}

TEST_F (ModelControllerTest, ClosingAsksAboutUnsavedProjectsOnly)
{
    controller->openFiles ({wav ("a.wav"), wav ("b.wav"), wav ("c.wav")});

    // All three projects are unsaved, but only the two asked for are named. One question covers
    // them both.
    KovraValueTree::setIntArray (root, ids::projectsToClose, {0, 2});
    EXPECT_EQ (
        model_test::shownMessages(),
        juce::StringArray ("The following projects are not saved and will be lost. Are you sure you want to "
                           "close them?"));
    EXPECT_EQ (model_test::shownDetails(), juce::StringArray ("a; c; "));
    EXPECT_EQ (listed (ids::projectsToClose), juce::Array<int> (0, 2)) << "kept until the answer";

    // The second button refuses: no project is closed, not even in part, and the request is
    // emptied so that the same one can be made again.
    answer (false);
    EXPECT_EQ (controller->getProjectIndices(), juce::Array<int> (0, 1, 2));
    EXPECT_TRUE (listed (ids::projectsToClose).isEmpty());

    KovraValueTree::setIntArray (root, ids::projectsToClose, {2});
    // Still one dialog, but with empty details: a request for a single project does not list its
    // name.
    EXPECT_EQ (model_test::shownDetails(), juce::StringArray (""));
    answer (true);

    EXPECT_EQ (controller->getProjectIndices(), juce::Array<int> (0, 1));
    EXPECT_EQ (listed (ids::projects), juce::Array<int> (0, 1));
    // Project 2 was current as the last one imported. Closing it selects no neighbour in its
    // place.
    EXPECT_EQ (controller->getCurrentProjectIndex(), -1) << "the current project was closed";
    EXPECT_EQ (KovraValueTree::getInt (root, ids::crtProject), -1);
    EXPECT_FALSE (root.getChildWithName ("2_project").isValid());

    // A saved project closes without a question.
    auto node = controller->getProject (0)->getNode();
    // Clearing this flag makes the project count as saved, without writing a project file.
    node.setProperty (ids::statusChanged, false, nullptr);
    // Index 9 belongs to no project. It is passed over and does not stop project 0 from being
    // closed.
    KovraValueTree::setIntArray (root, ids::projectsToClose, {0, 9});
    EXPECT_EQ (model_test::shownMessages(), juce::StringArray());
    EXPECT_EQ (controller->getProjectIndices(), juce::Array<int> (1));

    controller->openFiles ({wav ("d.wav")});
    EXPECT_EQ (controller->getProjectIndices(), juce::Array<int> (1, 3)) << "indices are never reused";
}

TEST_F (ModelControllerTest, RecentFilesKeepTheTenLatestInTheSettings)
{
    for (int i = 0; i < 12; ++i)
        controller->addToRecentFiles (input.getChildFile ("p" + juce::String (i) + ".kov4r"));

    // After twelve additions the list holds p11 down to p2, with p0 and p1 pushed out. Adding p5
    // again moves it to the front and removes its old place, so the size stays 10 and p2 is still
    // last.
    controller->addToRecentFiles (input.getChildFile ("p5.kov4r"));

    const auto& recent = controller->getRecentFiles();
    ASSERT_EQ (recent.getNumFiles(), 10);
    EXPECT_EQ (recent.getFile (0).getFileName(), "p5.kov4r");
    EXPECT_EQ (recent.getFile (1).getFileName(), "p11.kov4r");
    EXPECT_EQ (recent.getFile (9).getFileName(), "p2.kov4r") << "p5 moved up: nothing dropped";

    // The list is stored at once, one full path per line with the newest first, and does not wait
    // for the controller to go.
    settings::SharedSettings holder;
    const auto stored = holder->getUserSettings()->getValue (settings_keys::recentFiles.toString());
    EXPECT_EQ (juce::StringArray::fromLines (stored).size(), 10);
    EXPECT_TRUE (stored.startsWith (input.getChildFile ("p5.kov4r").getFullPathName() + "\n"));

    // The old controller is gone before the new one starts, so the order can only have come from
    // the settings.
    controller.reset();
    controller = std::make_unique<model::ModelController>();
    EXPECT_EQ (controller->getRecentFiles().getFile (0).getFileName(), "p5.kov4r");
    EXPECT_EQ (controller->getRecentFiles().getNumFiles(), 10);

    controller->clearRecentFiles();
    // The default "x" would come back if the key had been removed. An empty result shows that the
    // key stays with an empty value.
    EXPECT_EQ (holder->getUserSettings()->getValue (settings_keys::recentFiles.toString(), "x"), "");
}

TEST_F (ModelControllerTest, AutomaticSeparationCommandsTickAndOrderTheChosenType)
{
    // Takes the place of the engine, so that the jobs a project orders can be looked at without
    // running any.
    auto& jobs = model_test::FakeSeparationJobs::install();

    juce::Array<juce::CommandID> commands;
    controller->getAllCommands (commands);
    EXPECT_EQ (commands, juce::Array<juce::CommandID> (
                             {CommandIDs::openProject, CommandIDs::clearRecentFiles,
                              CommandIDs::importAudioFile, CommandIDs::saveProject, CommandIDs::saveProjectAs,
                              CommandIDs::enableAutomaticExtraction, CommandIDs::autoExtract4Stems,
                              CommandIDs::autoExtractAcapella, CommandIDs::autoExtractBacking,
                              CommandIDs::autoExtractDrums, CommandIDs::autoExtractBass}));

    // The starting state is no automatic separation with the four-stem type chosen. The type is
    // kept even while the feature is off.
    EXPECT_FALSE (infoFor (CommandIDs::enableAutomaticExtraction).flags &
                  juce::ApplicationCommandInfo::isTicked);
    EXPECT_TRUE (infoFor (CommandIDs::autoExtract4Stems).flags & juce::ApplicationCommandInfo::isTicked);

    juce::ApplicationCommandTarget::InvocationInfo drums (CommandIDs::autoExtractDrums);
    juce::ApplicationCommandTarget::InvocationInfo enable (CommandIDs::enableAutomaticExtraction);
    EXPECT_TRUE (controller->perform (drums));
    EXPECT_TRUE (controller->perform (enable));
    // A command outside the list above gives false, which in juce's command chain lets another
    // target handle it.
    EXPECT_FALSE (controller->perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIDs::zoomIn)));

    EXPECT_TRUE (model::ModelController::isAutoSeparate());
    EXPECT_EQ (model::ModelController::getAutoAlgorithm(), 3);
    EXPECT_TRUE (infoFor (CommandIDs::autoExtractDrums).flags & juce::ApplicationCommandInfo::isTicked);
    EXPECT_FALSE (infoFor (CommandIDs::autoExtract4Stems).flags & juce::ApplicationCommandInfo::isTicked);

    // The import itself orders the separation: one job of type 3, which the project's node lists
    // as pending until it ends.
    controller->openFiles ({wav ("a.wav")});
    ASSERT_EQ (jobs.jobs.size(), 1u);
    EXPECT_EQ (jobs.jobs[0].type, 3);
    EXPECT_EQ (KovraValueTree::getIntArray (controller->getProject (0)->getNode(), ids::pendingSeparation),
               juce::Array<int> (3));
    // A pending separation does not block saving.
    EXPECT_FALSE (infoFor (CommandIDs::saveProject).flags & juce::ApplicationCommandInfo::isDisabled);
}

TEST_F (ModelControllerTest, NewResultsOfThePlayedSeparationReplaceItsStemsWhilePlaying)
{
    auto& jobs = model_test::FakeSeparationJobs::install();
    // 30000 samples leave room for the three read positions used below: 5000, 15000 and 25000.
    controller->openFiles ({wav ("a.wav", 30000)});
    auto& project = *controller->getProject (0);
    auto* mixer = controller->getTransportPlayer().getMixer();
    const auto node = project.getNode();
    controller->prepareToPlay (256, 44100.0);

    // Orders a job of type 1 and completes it by hand. The fake numbers its jobs upwards, so the
    // one just ordered is nextId - 1, and each job gets a work folder of its own.
    const auto finishType1 = [&] (const model::SeparationJobs::Results& results)
    {
        project.requestSeparation (1);
        const auto jobId = jobs.nextId - 1;
        const auto work = input.getChildFile ("engine").getChildFile (juce::String (jobId));
        jobs.finish (jobId, work, results);
        // Must come after finish, which writes the files, and before the messages are pumped, when
        // the project takes them over. For results without a file of this name it has no effect.
        work.getChildFile ("missing.wav").deleteFile();
        EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return project.getJobs().empty(); }));
    };

    // Pulls one block as the audio device would, then checks that the mixer plays exactly the
    // sources the project now has. Returns how many there are: 3 with two stems beside the source
    // file, 1 with the source file alone.
    const auto playsTheProject = [&] (juce::int64 position)
    {
        // A jump far away makes the read-ahead thread read every source again.
        mixer->setNextReadPosition (position);
        // The jump is served by another thread. Taking the block before it is done could read a
        // source from before the change.
        EXPECT_TRUE (mixer->waitForReadAhead());
        juce::AudioBuffer<float> block (2, 256);
        controller->getNextAudioBlock (juce::AudioSourceChannelInfo (block));

        model::ProjectSources sources;
        project.getPlaybackSources (sources);
        EXPECT_TRUE (mixer->isLoadedFrom (sources));
        return sources.readers.size();
    };

    finishType1 ({{"voice.wav", 0}, {"other.wav", 4}});
    EXPECT_EQ (playsTheProject (5000), 3u);

    // A cancel that lost the race with completion, then a relaunch: a second finished job of the type.
    finishType1 ({{"voice.wav", 0}, {"other.wav", 4}});
    EXPECT_EQ (playsTheProject (15000), 3u);
    // The second result replaces the first, so type 1 is listed once and stays selected.
    EXPECT_EQ (KovraValueTree::getIntArray (node, ids::availableSeparation), juce::Array<int> (1));
    EXPECT_EQ (KovraValueTree::getString (node, ids::selectedSeparation), "1");

    // New results that cannot be read take the earlier ones, which shared their folder, with them.
    finishType1 ({{"voice.wav", 0}, {"missing.wav", 4}});
    EXPECT_EQ (model_test::shownMessages(),
               juce::StringArray ("Unable to create separation due to file error"));
    // With the separation gone, the available list is empty, the selection falls back to the text
    // "-1" and only the source file is left to play.
    EXPECT_FALSE (project.hasSeparations());
    EXPECT_TRUE (KovraValueTree::getIntArray (node, ids::availableSeparation).isEmpty());
    EXPECT_EQ (KovraValueTree::getString (node, ids::selectedSeparation), "-1");
    EXPECT_EQ (playsTheProject (25000), 1u);

    // Ends the playback started by prepareToPlay while the controller is still alive.
    controller->releaseResources();
}

TEST_F (ModelControllerTest, ProjectsOrderTheirSeparationsFromTheSeparationEngine)
{
    // No fake jobs are installed in this test, so the request goes to the engine the controller
    // brings along.
    EXPECT_TRUE (root.getChildWithName (ids::engine).isValid());

    // The engine refuses a type it does not have; the project is made anyway.
    model::ModelController::setAutoSeparate (true);
    model::ModelController::setAutoAlgorithm (7);
    controller->openFiles ({wav ("a.wav")});

    EXPECT_EQ (controller->getProjectIndices(), juce::Array<int> (0));
    EXPECT_EQ (model_test::shownMessages(),
               juce::StringArray ("Project aborting separation request due to engine error"));
    // A refused request must not stay pending, since no job would ever come to clear it.
    EXPECT_TRUE (KovraValueTree::getIntArray (controller->getProject (0)->getNode(), ids::pendingSeparation)
                     .isEmpty());
}

TEST_F (ModelControllerTest, ImportChooserOpensTheChosenFilesAndStartsNextTimeInTheirFolder)
{
    // Has to exist before the first command, so that requests are recorded here and no real file
    // dialog opens.
    test_support::ScriptedFileChoosers choosers;
    const auto a = wav ("a.wav"), b = wav ("b.wav");

    invoke (CommandIDs::importAudioFile);
    ASSERT_EQ (choosers.requests().size(), 1u);
    const auto first = choosers.requests()[0];
    EXPECT_EQ (first.mode, UI::FileChoosers::Mode::openFiles);
    EXPECT_EQ (first.title, "Import audio file");
    // No import folder has been remembered yet, so the chooser starts in the user's home folder.
    EXPECT_EQ (first.start, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    EXPECT_TRUE (first.patterns.contains ("*.wav"));
    EXPECT_TRUE (controller->getProjectIndices().isEmpty()) << "nothing happens before the answer";

    ASSERT_TRUE (choosers.choose ({juce::File (a), juce::File (b)}));
    EXPECT_EQ (controller->getProjectIndices(), juce::Array<int> (0, 1));
    // The folder of the chosen files is remembered, not the files themselves.
    EXPECT_EQ (setting (settings_keys::lastImportFilePath), input.getFullPathName());

    // The next chooser starts in that folder; cancelling it changes nothing.
    invoke (CommandIDs::importAudioFile);
    ASSERT_EQ (choosers.requests().size(), 2u);
    EXPECT_EQ (choosers.requests()[1].start, input);
    // An empty choice is how a cancelled chooser answers. The remembered folder has to survive it.
    ASSERT_TRUE (choosers.choose ({}));
    EXPECT_EQ (controller->getProjectIndices(), juce::Array<int> (0, 1));
    EXPECT_EQ (setting (settings_keys::lastImportFilePath), input.getFullPathName());
}

TEST_F (ModelControllerTest, SaveAsAndOpenChoosersSaveAndReopenTheChosenProject)
{
    test_support::ScriptedFileChoosers choosers;
    controller->openFiles ({wav ("song.wav")});

    invoke (CommandIDs::saveProjectAs);
    ASSERT_EQ (choosers.requests().size(), 1u);
    const auto save = choosers.requests()[0];
    EXPECT_EQ (save.mode, UI::FileChoosers::Mode::saveFile);
    EXPECT_EQ (save.title, "Select save file");
    // The project takes its name from the imported file, "song.wav" giving "song", and the
    // proposal is built from that name in the documents folder.
    EXPECT_EQ (save.start, model::ProjectFile::proposeSaveAsFolder (
                               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), "song"));

    // The choice names a folder, and the project file inside takes the same name: "saved/Mix"
    // gives "saved/Mix/Mix.kov4r".
    const auto folder = input.getChildFile ("saved/Mix");
    ASSERT_TRUE (choosers.choose ({folder}));
    const auto file = folder.getChildFile ("Mix.kov4r");
    ASSERT_TRUE (file.existsAsFile()) << model_test::shownMessages().joinIntoString ("|");
    EXPECT_TRUE (controller->canSaveInPlace());
    // Remembers the folder above the chosen one, so that the next project can be put beside this
    // one and not inside it.
    EXPECT_EQ (setting (settings_keys::lastSaveAsPath), folder.getParentDirectory().getFullPathName());

    invoke (CommandIDs::openProject);
    ASSERT_EQ (choosers.requests().size(), 2u);
    const auto open = choosers.requests()[1];
    EXPECT_EQ (open.mode, UI::FileChoosers::Mode::openFile);
    EXPECT_EQ (open.title, "Select kov4r project file");
    EXPECT_EQ (open.patterns, "*.kov4r");
    // Nothing has been opened before, so the start is an empty file. Saving does not fill it in:
    // the two choosers remember separate paths.
    EXPECT_EQ (open.start, juce::File());

    ASSERT_TRUE (choosers.choose ({file}));
    // Opening makes a new project with index 1, although the project it was saved from is still
    // open as 0.
    EXPECT_EQ (controller->getProjectIndices(), juce::Array<int> (0, 1));
    EXPECT_EQ (controller->getCurrentProjectIndex(), 1);
    EXPECT_EQ (setting (settings_keys::lastOpenProjectPath), file.getFullPathName());

    invoke (CommandIDs::openProject);
    EXPECT_EQ (choosers.requests()[2].start, file) << "the next one starts at the file opened";
}

TEST_F (ModelControllerTest, AChooserClosesWhenTheNextOneOpensAndWithTheController)
{
    test_support::ScriptedFileChoosers choosers;

    invoke (CommandIDs::importAudioFile);
    // The first chooser has had no answer yet. Opening the second one closes it.
    invoke (CommandIDs::openProject);
    EXPECT_EQ (choosers.numShown(), 1) << "one chooser at a time";

    // An open chooser goes away with its controller, so no answer can arrive for an object that no
    // longer exists.
    controller.reset();
    EXPECT_EQ (choosers.numShown(), 0);
    EXPECT_FALSE (choosers.choose ({juce::File (wav ("late.wav"))})) << "no answer reaches a closed chooser";
}

} // namespace
