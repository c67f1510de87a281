/*
 * Drives the real window and document model through what a user does: import, save, open, export,
 * close, drop and quit. A test writes a WAV file into its own folder and hands the path to the
 * model's root tree; the model makes the project, and the test then reads the tree, the tabs, the
 * transport bar, the central frame and the separation panel to see that they agree. Property
 * changes and direct mouse calls are checked straight after, while button clicks and work that
 * finishes later are waited for by pumping messages. Language mappings, the look-and-feel and the
 * message displayer outlive a window, so tests that change them put them back.
 */
#include "app/ControllerDocumentModel.h"
#include "app/LaunchArguments.h"
#include "app/kovra4protoApplication.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/tree/Identifiers.h"
#include "service/engine/SeparationEngine.h"
#include "support/ComponentProbe.h"
#include "support/EnumPrinters.h"
#include "support/RecordingLauncher.h"
#include "support/app/ShellFixture.h"
#include "support/model/ModelTestSupport.h"
#include "support/ui/TextRoom.h"
#include "ui/LookAndFeelKovraStems.h"
#include "ui/languages/LanguageManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// The writer and the expectations on the model share these two values, so a change here keeps both
// in step.
constexpr double wavRate = 44100.0;
constexpr int wavBits = 16;

/** The shell running on the document model the program itself makes. */
class ControllerShellTest : public test_support::ShellFixture
{
protected:
    // The base class is set up first. The folder name is then chosen so that it does not exist yet
    // under the temporary home: if "shell" is taken, a number is added. The test therefore starts
    // with an empty folder.
    void SetUp() override
    {
        ShellFixture::SetUp();
        folder = test_support::getTemporaryHome().getNonexistentChildFile ("shell", {}, false);
        folder.createDirectory();
    }

    /** A short 16-bit stereo tone, written by the framework's own WAV writer. */
    juce::File writeWav (const juce::String& name) const
    {
        // The writer's destructor completes the WAV header and closes the stream. It runs on
        // return, so the caller gets a file that is ready to read.
        const auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        // release() hands the stream over: from here the writer owns it and deletes it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), wavRate, 2, wavBits, {}, 0));
        // 4410 frames at 44100 Hz last 0.1 seconds, the end time that the track area test expects
        // of the play head view.
        juce::AudioBuffer<float> tone (2, 4410);

        // A step of 0.06 radians per frame makes a tone of about 421 Hz at this rate, and a peak
        // of 0.25 stays well below full scale.
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                tone.setSample (channel, i, 0.25f * std::sin ((float)i * 0.06f));

        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
        return file;
    }

    /** Imports the file the way a drop does: through the root's open request. */
    static void importThroughTheRoot (DocumentModel& model, const juce::File& file)
    {
        // A ValueTree is a handle on shared data, so setting the property on this copy changes the
        // model's own root and tells its listeners before the call returns. JUCE reports no change
        // when the new value equals the old one, so importing the same path twice relies on the
        // model having emptied the list in between.
        auto root = model.getRootHandle().tree;
        root.setProperty (ids::pathToOpen, juce::StringArray (file.getFullPathName()), nullptr);
    }

    // Gives access to the controller behind the window. It needs a component running on a
    // ControllerDocumentModel, which is what a window or an application made without a model
    // factory has here.
    static ControllerDocumentModel& controllerModelOf (MainComponent& component)
    {
        auto* model = dynamic_cast<ControllerDocumentModel*> (&component.getDocumentModel());
        jassert (model != nullptr);
        return *model;
    }

    // Asks the component for the command's state as the command manager would. The info starts
    // with no flags set, so a command counts as active unless the component marks it disabled.
    static bool exportIsActive (MainComponent& component)
    {
        juce::ApplicationCommandInfo info (CommandIDs::exportAudio);
        component.getCommandInfo (CommandIDs::exportAudio, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    // Holds the test's WAV files and saved projects; its name is chosen afresh in SetUp().
    juce::File folder;
};
} // namespace

// Follows one project from import to save and asks to quit at both stages. The application gets no
// model factory, unlike the tests that use the fake document model, so the answer about unsaved
// work comes from the real model.
TEST_F (ControllerShellTest, ImportedProjectAsksBeforeQuittingUntilItIsSaved)
{
    kovra4protoApplication application;
    application.initialise ({});
    auto* window = application.getMainWindow();
    ASSERT_NE (window, nullptr);
    auto* component = window->getMainComponent();
    ASSERT_NE (component, nullptr);
    auto& model = controllerModelOf (*component);
    const auto root = model.getRootHandle().tree;

    // The separation engine publishes into the same tree the views follow.
    EXPECT_TRUE (root.getChildWithName (ids::engine).isValid());
    EXPECT_FALSE (window->hasUnsavedProjects());

    importThroughTheRoot (model, writeWav ("song.wav"));

    // The first project gets index 0. That index is listed in projects, stored in crtProject and
    // used as the prefix of the project's node, hence "0_project".
    EXPECT_EQ (KovraValueTree::getIntArray (root, ids::projects), juce::Array<int> (0));
    EXPECT_EQ (KovraValueTree::getInt (root, ids::crtProject), 0);
    EXPECT_TRUE (root.getChildWithName ("0_project").isValid());
    // The model reports the format of the shown project's file, here the values the WAV was
    // written with.
    EXPECT_EQ (model.getCurrentSampleRate(), wavRate);
    EXPECT_EQ (model.getCurrentBitsPerSample(), wavBits);

    // A new project was never saved: quitting asks, and Cancel keeps the program.
    EXPECT_TRUE (window->hasUnsavedProjects());
    application.systemRequestedQuit();
    const auto prompt = application.getQuitPromptId();
    ASSERT_GE (prompt, 0);
    answer (prompt, false);
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());

    // The save is finished when the call returns, so the unsaved state can be read on the next
    // line without pumping messages.
    model.getController().saveCurrentProjectAs (folder.getChildFile ("saved"));
    EXPECT_FALSE (window->hasUnsavedProjects());

    application.systemRequestedQuit();
    // An id of -1 means that no question is open: this second request went straight on to stop the
    // message loop.
    EXPECT_EQ (application.getQuitPromptId(), -1);
    EXPECT_TRUE (messageLoopStops());

    application.shutdown();
    // The engine is reached through a process-wide instance, not through the application object,
    // so its thread has to be ended by shutdown() itself. The check comes while the application
    // object still exists, to show that its destructor is not what stops the thread.
    EXPECT_FALSE (engine::SeparationEngine::getInstance().isThreadRunning());
}

// Writes a project with one model and opens it with another, so what the window shows must have
// come from the file on disk.
TEST_F (ControllerShellTest, SavedProjectOpensThroughTheShellAndExportWaitsForASeparation)
{
    juce::File projectFile;
    {
        // The inner scope destroys this model before the window makes its own, so the two never
        // work on the session or the settings at the same time.
        ControllerDocumentModel maker;
        importThroughTheRoot (maker, writeWav ("song.wav"));
        maker.getController().saveCurrentProjectAs (folder.getChildFile ("saved"));
        ASSERT_GT (maker.getRecentFiles().getNumFiles(), 0);
        // The save is given a name without an extension, so the path of the project file is taken
        // from the recent files, where the latest entry stands first.
        projectFile = maker.getRecentFiles().getFile (0);
    }
    ASSERT_TRUE (projectFile.existsAsFile());

    auto window = std::make_unique<MainWindow> ("KOVRA4STEMS");
    auto* component = window->getMainComponent();
    ASSERT_NE (component, nullptr);
    auto& model = controllerModelOf (*component);
    const auto root = model.getRootHandle().tree;

    // With no project open there is nothing to export. The same check after opening shows that a
    // project alone is not enough either: it needs a separation.
    EXPECT_FALSE (exportIsActive (*component)); // the home page

    // What a start with the file on the command line does.
    launch::openStartArguments ({projectFile.getFullPathName()}, *window);

    EXPECT_EQ (KovraValueTree::getIntArray (root, ids::projects), juce::Array<int> (0));
    EXPECT_EQ (KovraValueTree::getInt (root, ids::crtProject), 0);
    // A project read from its file counts as saved, whereas an imported one is unsaved from the
    // start.
    EXPECT_FALSE (window->hasUnsavedProjects());
    EXPECT_EQ (model.getRecentFiles().getFile (0), projectFile);
    EXPECT_TRUE (model_test::shownMessages().isEmpty());

    EXPECT_FALSE (component->currentProjectHasSeparation());
    EXPECT_FALSE (exportIsActive (*component));
    // The model is its own export controller. The cast turns its address into that of the base
    // class, so that both sides compare as the same object.
    ASSERT_EQ (model.getExportController(), static_cast<model::ExportController*> (&model));
    EXPECT_FALSE (model.isExporting());

    // A file that is not a project is refused with a message and leaves nothing open.
    window->openProject (writeWav ("not-a-project.wav"));
    // The project opened earlier keeps its place with index 0, and the refused file adds no entry.
    // No message had been shown before, so a count of 1 belongs to this refusal.
    EXPECT_EQ (KovraValueTree::getIntArray (root, ids::projects), juce::Array<int> (0));
    EXPECT_EQ (model_test::shownMessages().size(), 1);
}

// Takes a project tab through its life: made by an import, kept when closing is cancelled, removed
// when closing is confirmed.
TEST_F (ControllerShellTest, AnImportOpensAProjectTabWhoseCrossAsksTheModelsQuestion)
{
    auto window = std::make_unique<MainWindow> ("KOVRA4STEMS");
    auto* component = window->getMainComponent();
    ASSERT_NE (component, nullptr);
    auto& model = controllerModelOf (*component);
    auto* tabs = component->getProjectTabs();
    auto* bar = component->getTransportBar();
    EXPECT_FALSE (bar->getPlayButton().isEnabled());

    importThroughTheRoot (model, writeWav ("song.wav"));

    // Project tabs stand between "home" and "+", so the first project is at tab position 1
    // although its project index is 0. The title is the file name without its extension.
    ASSERT_EQ (tabs->getTabNames(), juce::StringArray ({"home", "song", "+"}));
    EXPECT_EQ (tabs->getCurrentTabIndex(), 1);
    EXPECT_TRUE (bar->getPlayButton().isEnabled()) << "the project's track is loaded";
    EXPECT_TRUE (tabs->getProjectTabButton (1)->getModifiedLabel().isVisible()) << "a new project is unsaved";

    // The bar's volume reaches the transport player through the node.
    bar->getVolumeSlider().setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (model.getController().getTransportPlayer().getVolume(), 0.5f);

    // A release on the cross asks to close; the unsaved project makes the model ask first.
    const auto closeThroughTheCross = [&]
    {
        // The button is looked up again on each call. The dialog comes later through the message
        // loop, so the result is false if none appears in time. A dialog still open under id 0
        // would end the wait at once, so the first question must be answered before the cross is
        // pressed again.
        auto& cross = tabs->getProjectTabButton (1)->getCloseButton();
        const auto event = test_support::mouseEventAt (cross, {10, 15});
        cross.mouseDown (event);
        cross.mouseUp (event);
        return test_support::pumpMessagesUntil ([] { return dialogUnder (0) != nullptr; });
    };

    ASSERT_TRUE (closeThroughTheCross());
    EXPECT_EQ (dialogUnder (0)->getView()->getMessageLabel().getText(),
               "The project has not been saved, it will be lost. Are you sure you want to close it?");
    answer (0, false); // Cancel
    EXPECT_EQ (tabs->getTabNames(), juce::StringArray ({"home", "song", "+"}));
    // Cancel has to take the close request out of the tree as well, not just end the dialog, so
    // that the next press on the cross starts a fresh request.
    EXPECT_TRUE (KovraValueTree::getIntArray (model.getRootHandle().tree, ids::projectsToClose).isEmpty());

    ASSERT_TRUE (closeThroughTheCross());
    answer (0, true); // OK
    EXPECT_EQ (tabs->getTabNames(), juce::StringArray ({"home", "+"}));
    EXPECT_EQ (tabs->getCurrentTabIndex(), 0);
    // With its last project closed the model shows none, which crtProject expresses as -1.
    EXPECT_EQ (KovraValueTree::getInt (model.getRootHandle().tree, ids::crtProject), -1);
    EXPECT_FALSE (bar->getPlayButton().isEnabled());
}

// Checks the layout of the central frame, then that the scrolling mode survives a change of
// project and a visit to the home page.
TEST_F (ControllerShellTest, TheShownProjectsTrackAreaFillsTheCentreAndTakesTheScrollingMode)
{
    auto window = std::make_unique<MainWindow> ("KOVRA4STEMS");
    auto* component = window->getMainComponent();
    ASSERT_NE (component, nullptr);
    auto& model = controllerModelOf (*component);
    auto* shown = component->getCentralFrame();
    auto* tabs = component->getProjectTabs();
    // Shares the one command manager that the window's components use, so a command invoked here
    // reaches them.
    juce::SharedResourcePointer<juce::ApplicationCommandManager> commands;
    EXPECT_EQ (shown->getTrackMixerView(), nullptr); // the home page

    importThroughTheRoot (model, writeWav ("first.wav"));
    importThroughTheRoot (model, writeWav ("second.wav"));
    auto* area = shown->getTrackMixerView();
    ASSERT_NE (area, nullptr);
    // The second import is the one shown. Its index is 1, and the index is the prefix of its track
    // node's name.
    EXPECT_EQ (area->getOriginalRow().getTrackNode().getType().toString(), "1_original_track");
    EXPECT_EQ (area->getBounds(), shown->getLocalBounds());
    EXPECT_GE (shown->getY(), component->getTransportBar()->getBottom());
    EXPECT_LE (shown->getBottom(), tabs->getY());
    EXPECT_GT (shown->getHeight(), 400);
    EXPECT_DOUBLE_EQ (area->getTimeView().getPlayHeadView().getEndTime(), 0.1);

    // Follow Playhead Scrolling reaches the shown area, and the next one reads it from the settings.
    ASSERT_TRUE (commands->invokeDirectly (CommandIDs::followPlayheadScrolling, false));
    EXPECT_EQ (area->getScrollingMode(), UI::TrackMixerView::followScrolling);

    tabs->setCurrentTabIndex (1);
    // Fetched again after the tab change: tab position 1 is project 0, and its area has another
    // track node.
    area = shown->getTrackMixerView();
    ASSERT_NE (area, nullptr);
    EXPECT_EQ (area->getOriginalRow().getTrackNode().getType().toString(), "0_original_track");
    EXPECT_EQ (area->getScrollingMode(), UI::TrackMixerView::followScrolling);
    EXPECT_TRUE (area->isTimerRunning());

    // The original row's Source switch is the project's own.
    auto& source = area->getOriginalRow().getPanel().getSourceButton();
    EXPECT_TRUE (source.getToggleState()) << "a project without stems plays its source";
    // triggerClick() posts the click instead of running it, so the change of the node has to be
    // waited for.
    source.triggerClick();
    EXPECT_TRUE (test_support::pumpMessagesUntil (
        [area] { return area->getOriginalRow().getTrackNode()[ids::activated] == juce::var (false); }));

    // On the home page the scrolling commands only change the setting.
    tabs->showHomeTab();
    EXPECT_EQ (shown->getTrackMixerView(), nullptr);
    ASSERT_TRUE (commands->invokeDirectly (CommandIDs::pageScrolling, false));
    EXPECT_EQ (userSettings().getIntValue (settings_keys::zoomScrolling.toString()), 1);
}

// Follows a separation from the drop of a file to its cancellation. The button goes from
// launchable to processing and back, and the menu's list gains and loses one entry alongside it.
TEST_F (ControllerShellTest, ADroppedFileIsShownAndItsSeparationIsListedWhileTheSignInIsAwaited)
{
    // Declared before the window, so it is still in place while the window is being destroyed.
    test_support::ScopedRecordingLauncher browser;
    auto window = std::make_unique<MainWindow> ("KOVRA4STEMS");
    auto* component = window->getMainComponent();
    ASSERT_NE (component, nullptr);
    const auto root = controllerModelOf (*component).getRootHandle().tree;
    auto* frame = component->getCentralFrame();
    auto* panel = component->getSeparationPanel();
    auto& list = component->getSeparationMenu()->getSeparationList();

    const juce::StringArray dropped (writeWav ("dropped.wav").getFullPathName());
    // JUCE asks this before it delivers a drop, so the test keeps the same order.
    ASSERT_TRUE (frame->isInterestedInFileDrag (dropped));
    frame->filesDropped (dropped, 300, 200);

    // The model made the project and shows it: the frame covers the home page, the buttons serve it.
    ASSERT_EQ (KovraValueTree::getInt (root, ids::crtProject), 0);
    // The model empties the request once it has dealt with it; otherwise dropping the same file
    // again would be no change to the tree and nothing would happen.
    EXPECT_TRUE (KovraValueTree::getStringArray (root, ids::pathToOpen).isEmpty());
    EXPECT_NE (frame->getTrackMixerView(), nullptr);
    EXPECT_FALSE (frame->getWebBrowser().isVisible());
    EXPECT_TRUE (panel->getMenuButton().isEnabled());
    auto& drums = panel->getSeparationButton (3);
    ASSERT_EQ (drums.getState(), UI::SeparationButton::launchable);

    // Launching asks the project, which queues the job: the button waits and the menu lists it.
    drums.triggerClick();
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&list] { return list.getEntries().size() == 1; }));
    EXPECT_EQ (drums.getState(), UI::SeparationButton::processing);
    // The separation type in the list is the number the button was fetched by, so the entry
    // belongs to the button that was clicked.
    EXPECT_EQ (list.getEntries()[0].separationType, 3);
    EXPECT_EQ (list.getEntries()[0].item->getNameLabel().getText(), "dropped");

    // Nobody is signed in: the engine waits, and the panel says so without animating.
    EXPECT_TRUE (test_support::pumpMessagesUntil (
        [panel] { return panel->getStatusLabel().getText() == "Log In needed"; }));
    EXPECT_FALSE (panel->isTimerRunning());
    EXPECT_EQ (component->getSeparationMenu()->getHeaderLabel().getText(), "Waiting for the user to log in");

    // Cancel from the menu: the item goes and the button launches again.
    list.getEntries()[0].item->getCancelButton().triggerClick();
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&list] { return list.getEntries().empty(); }));
    EXPECT_EQ (drums.getState(), UI::SeparationButton::launchable);
}

// Selecting a project whose file is gone must remove that project and leave tree, controller, tabs
// and views agreeing on what is shown next.
TEST_F (ControllerShellTest, AProjectWhoseAudioVanishedIsDroppedWhenItsTabIsClickedAndTheRestGoesOn)
{
    struct Case
    {
        const char* name;
        juce::StringArray songs;
        // True goes to the home page before the click; false leaves the last imported project
        // shown.
        bool fromHome;
        juce::StringArray tabsAfter;
        // A project index, not a tab position, with -1 for the home page. Indices are not
        // renumbered: when project 0 of two is dropped, the other keeps index 1 while its tab
        // moves from position 2 to position 1.
        int shownAfter;
    };

    // In each case project 0, at tab position 1, is the one that loses its audio.
    const Case cases[] = {
        {"the only project, from the home page", {"song"}, true, {"home", "+"}, -1},
        {"the first of two, from the home page", {"first", "second"}, true, {"home", "second", "+"}, 1},
        {"the first of two, from the second", {"first", "second"}, false, {"home", "second", "+"}, 1},
    };

    const auto unplugged = folder.getChildFile ("unplugged");
    unplugged.createDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new window with its own model starts each case, so project indices begin at 0 again.
        auto window = std::make_unique<MainWindow> ("KOVRA4STEMS");
        auto* component = window->getMainComponent();
        ASSERT_NE (component, nullptr);
        auto& model = controllerModelOf (*component);
        const auto root = model.getRootHandle().tree;
        auto* tabs = component->getProjectTabs();

        for (const auto& song : c.songs)
            importThroughTheRoot (model, writeWav (song + ".wav"));

        if (c.fromHome)
        {
            tabs->showHomeTab(); // what a click on the home tab does
            ASSERT_EQ (KovraValueTree::getInt (root, ids::crtProject), -1);
        }

        // The path is asked of the project, since this is the file it will try to read, whatever
        // path the import was given.
        const auto source = model.getController().getProject (0)->getSourceFile();
        // The cases share one target folder, so a free name is picked each time and an earlier
        // case's file is not replaced.
        ASSERT_TRUE (source.moveFileTo (unplugged.getNonexistentChildFile ("moved", ".wav")));

        auto* tab = tabs->getProjectTabButton (1);
        ASSERT_NE (tab, nullptr);
        // The press removes the tab it lands on, so the pointer must not be used after this line.
        // A failure to load has to be handled below this call, because an exception leaving a
        // mouse handler would reach the message loop.
        EXPECT_NO_THROW (tab->mouseDown (test_support::mouseEventAt (*tab, {tab->getWidth() / 2, 10})));

        EXPECT_EQ (model_test::shownMessages(),
                   juce::StringArray ("The selected project seems corrupted and cannot be loaded"));
        EXPECT_EQ (tabs->getTabNames(), c.tabsAfter);
        EXPECT_EQ (KovraValueTree::getIntArray (root, ids::projects).contains (0), false);
        EXPECT_EQ (KovraValueTree::getInt (root, ids::crtProject), c.shownAfter);
        // The controller keeps its own current index beside the one in the tree; a difference
        // would have the views show one project while the controller works on another.
        EXPECT_EQ (model.getController().getCurrentProjectIndex(), c.shownAfter);

        // What is left is shown and playable at once, without going through another tab.
        const auto shown = c.shownAfter != -1;
        // One project at most is left, so its tab is at position 1; without one the home tab at 0
        // is current.
        EXPECT_EQ (tabs->getCurrentTabIndex(), shown ? 1 : 0);
        auto* area = component->getCentralFrame()->getTrackMixerView();
        EXPECT_EQ (area != nullptr, shown);

        if (shown && area != nullptr)
        {
            // The cases that leave a project both leave the second one, whose index is still 1.
            EXPECT_EQ (area->getOriginalRow().getTrackNode().getType().toString(), "1_original_track");
        }

        EXPECT_EQ (component->getTransportBar()->getPlayButton().isEnabled(), shown);
        EXPECT_EQ (component->getSeparationPanel()->getMenuButton().isEnabled(), shown);
        // The model gives a rate of 0 when no project is shown.
        EXPECT_EQ (model.getCurrentSampleRate(), shown ? wavRate : 0.0);

        // The program goes on: the next import is shown as usual.
        UI::MessageDisplayer::deleteInstance();
        importThroughTheRoot (model, writeWav ("next.wav"));
        EXPECT_EQ (tabs->getTabNames()[tabs->getCurrentTabIndex()], "next");
        EXPECT_NE (component->getCentralFrame()->getTrackMixerView(), nullptr);
        EXPECT_TRUE (component->getTransportBar()->getPlayButton().isEnabled());
    }
}

// An import that fails while a project is shown leads to the home page, yet the project stays open
// and can be selected again.
TEST_F (ControllerShellTest, AFailedImportShowsTheHomeTabAndTheProjectsTabCanBeChosenAgain)
{
    auto window = std::make_unique<MainWindow> ("KOVRA4STEMS");
    auto* component = window->getMainComponent();
    ASSERT_NE (component, nullptr);
    auto& model = controllerModelOf (*component);
    const auto root = model.getRootHandle().tree;
    auto* tabs = component->getProjectTabs();

    importThroughTheRoot (model, writeWav ("song.wav"));
    ASSERT_EQ (tabs->getCurrentTabIndex(), 1);

    // Random bytes under a .wav name pass for audio until their content is read. The fixed seed
    // gives the same bytes on each run.
    juce::MemoryBlock noise (4096);
    juce::Random random (38);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    const auto unreadable = folder.getChildFile ("noise.wav");
    ASSERT_TRUE (unreadable.replaceWithData (noise.getData(), noise.getSize()));
    importThroughTheRoot (model, unreadable);

    // The failure is reported after the import request returns, so it is waited for before the
    // tree and tabs are checked.
    ASSERT_TRUE (test_support::pumpMessagesUntil ([] { return ! model_test::shownMessages().isEmpty(); }))
        << "the failure is told";
    EXPECT_EQ (KovraValueTree::getInt (root, ids::crtProject), -1);
    EXPECT_EQ (tabs->getTabNames(), juce::StringArray ({"home", "song", "+"}));
    EXPECT_EQ (tabs->getCurrentTabIndex(), 0) << "the tabs show what the view shows";
    EXPECT_FALSE (tabs->getProjectTabButton (1)->getActive());

    // A press on the project's tab shows it again.
    auto* tab = tabs->getProjectTabButton (1);
    tab->mouseDown (test_support::mouseEventAt (*tab, {tab->getWidth() / 2, 10}));
    // The press counts as a change of tab because the failure had moved the selection to 0;
    // crtProject follows it from -1 back to 0.
    EXPECT_EQ (tabs->getCurrentTabIndex(), 1);
    EXPECT_EQ (KovraValueTree::getInt (root, ids::crtProject), 0);
    EXPECT_NE (component->getCentralFrame()->getTrackMixerView(), nullptr);
}

// The failures a user meets are told in the user's language: in Japanese an unreadable import said
// "Unable to create project due to file error" under a Japanese title.
TEST_F (ControllerShellTest, AFailedImportIsToldInTheUsersLanguage)
{
    // The messages are UTF-8 bytes, so they are converted with fromUTF8() where they are compared;
    // JUCE's plain String constructor expects ASCII.
    const struct
    {
        int language;
        const char* message;
    } cases[] = {
        {1000, "Unable to create project due to file error"},
        {1001, "No se pudo crear el proyecto por un error de archivo"},
        {1003, "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc"
               "\xe3\x81\xae\xe3\x81\x9f\xe3\x82\x81\xe3\x83\x97\xe3\x83\xad\xe3\x82\xb8\xe3\x82\xa7"
               "\xe3\x82\xaf\xe3\x83\x88\xe3\x82\x92\xe4\xbd\x9c\xe6\x88\x90\xe3\x81\xa7\xe3\x81\x8d"
               "\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93"},
    };

    juce::MemoryBlock noise (4096);
    juce::Random (41).fillBitsRandomly (noise.getData(), noise.getSize());
    const auto unreadable = folder.getChildFile ("noise.wav");
    ASSERT_TRUE (unreadable.replaceWithData (noise.getData(), noise.getSize()));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        // The language is applied before the window is made, so texts created while it is built
        // are translated too. The mappings stay in force after this temporary object is gone.
        ASSERT_TRUE (LanguageManager().applyLanguage (c.language));
        auto window = std::make_unique<MainWindow> ("KOVRA4STEMS");
        auto* component = window->getMainComponent();
        ASSERT_NE (component, nullptr);

        importThroughTheRoot (controllerModelOf (*component), unreadable);
        ASSERT_TRUE (
            test_support::pumpMessagesUntil ([] { return ! model_test::shownMessages().isEmpty(); }));
        EXPECT_EQ (model_test::shownMessages(), juce::StringArray (juce::String::fromUTF8 (c.message)));

        // Clears the message along with its displayer. Left in place, it would end the next
        // language's wait at once and be compared with the wrong text.
        UI::MessageDisplayer::deleteInstance();
        window.reset();
    }

    // The mappings belong to the whole process; without this the tests that follow would meet the
    // last language instead of the English texts they compare with.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

// In every language the window's texts (tabs, transport bar, track panels, separation panel) and those of
// the audio device dialog are drawn whole at their size or near it: a translation gets room.
TEST_F (ControllerShellTest, TheWindowAndTheAudioDeviceDialogGiveEveryTextRoomInEveryLanguage)
{
    // Must outlive the windows that draw with it, as JUCE does not take ownership of the default
    // look-and-feel. It is therefore declared ahead of them and withdrawn at the end of the test.
    UI::LookAndFeelKovraStems lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // One file serves all three languages, since a new window and model import it in each round.
    const auto song = writeWav ("song.wav");

    for (const auto language : {1000, 1001, 1003})
    {
        SCOPED_TRACE (language);
        ASSERT_TRUE (LanguageManager().applyLanguage (language));
        juce::Typeface::clearTypefaceCache(); // as at a fresh start in the language
        auto window = std::make_unique<MainWindow> ("KOVRA4STEMS");
        auto* component = window->getMainComponent();
        ASSERT_NE (component, nullptr);

        importThroughTheRoot (controllerModelOf (*component), song);

        // Measured once the project's panels show: measuring fewer texts would pass for room.
        const auto projectShows = [component]
        {
            // The area is null until a project is shown, so that is tested first. isShowing() also
            // requires the parents to be visible, which a component's own visible flag would not
            // tell.
            auto* area = component->getCentralFrame()->getTrackMixerView();
            return area != nullptr && area->isShowing() && area->getOriginalRow().getPanel().isShowing() &&
                   component->getSeparationPanel()->isShowing();
        };
        ASSERT_TRUE (test_support::pumpMessagesUntil (projectShows));
        // Comparing the joined texts with an empty string, and not a count with 0, makes a failure
        // print the texts that lack room.
        EXPECT_EQ (test_support::textsWithoutRoom (*component).joinIntoString ("; "), "");

        component->showAudioDeviceDialog();
        ASSERT_NE (component->getAudioDevicePanel(), nullptr);
        // The panel exists as soon as the dialog is asked for, but it is measured after it has
        // come on screen.
        ASSERT_TRUE (test_support::pumpMessagesUntil (
            [component] { return component->getAudioDevicePanel()->isShowing(); }));
        EXPECT_EQ (test_support::textsWithoutRoom (*component->getAudioDevicePanel()).joinIntoString ("; "),
                   "");

        UI::MessageDisplayer::deleteInstance();
        window.reset();
    }

    juce::LocalisedStrings::setCurrentMappings (nullptr);
    // Puts JUCE's own default back before the local look-and-feel is destroyed, so that later
    // components do not use a dead object.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
