/*
 * Drives the export view and its dialog against a fake controller, from the defaults shown on
 * opening to the end of an export. A click on Export makes the view check the folder and the
 * existing files, store the settings and hand its choices to the controller, whose progress it
 * then polls on a timer. Clicks, timers and dialogs need the message loop, so the helpers pump it
 * before anything is checked. The fixture clears the stored settings and the export folder first,
 * as a view reads its starting state from the settings.
 */
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "support/EnumPrinters.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TestEnvironment.h"
#include "support/ui/TextRoom.h"
#include "ui/DialogWindowExport.h"
#include "ui/LookAndFeelKovraStems.h"
#include "ui/languages/LanguageManager.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{

/** Stands in for the owner of the export job; the test decides when an export ends. */
struct FakeExportController : model::ExportController
{
    // Keeps a copy of each argument for the test to inspect and returns at once, writing no file.
    // The export then counts as running until the test clears exporting, and progress stays at 0.0
    // until the test moves it.
    void startExport (int format, const model::ExportMixTarget& mix, const std::vector<bool>& selected,
                      const std::vector<bool>& active, const std::vector<juce::File>& files, bool selection,
                      double rate, int depth, int quality) override
    {
        ++starts;
        formatIndex = format;
        mixTarget = mix;
        stemSelected = selected;
        stemActive = active;
        stemFiles = files;
        selectionOnly = selection;
        sampleRate = rate;
        bitDepth = depth;
        qualityIndex = quality;
        exporting = true;
        progress = 0.0;
    }

    bool isExporting() override { return exporting; }
    double getExportProgress() override { return progress; }
    // Counts the request without ending the export, so a test can look at the view between the
    // cancel and the moment the job has really stopped.
    void cancelExport() override { ++cancels; }

    int starts = 0, cancels = 0;
    bool exporting = false;
    double progress = 0.0;
    // -1 is no format, so a call with WAV, which is index 0, can be told from no call.
    int formatIndex = -1;
    model::ExportMixTarget mixTarget;
    std::vector<bool> stemSelected, stemActive;
    std::vector<juce::File> stemFiles;
    bool selectionOnly = false;
    double sampleRate = 0.0;
    int bitDepth = 0, qualityIndex = 0;
};

class ExportViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The view takes its folder and format from these settings, so values left by an earlier
        // test would change the defaults. The folder is deleted because some tests check whether
        // the export creates it.
        settings::setUpStorage (*holder);
        userSettings().removeValue (settings_keys::lastExportPath);
        userSettings().removeValue (settings_keys::lastExportFormat);
        folder = test_support::getTemporaryHome().getChildFile ("exports");
        folder.deleteRecursively();
    }

    void TearDown() override
    {
        // Open messages belong to a singleton and would otherwise still be at index 0 for the next
        // test. Pumping afterwards delivers calls already queued while the fixture's members are
        // still alive.
        UI::MessageDisplayer::deleteInstance();
        test_support::pumpMessagesFor (20);
    }

    juce::PropertiesFile& userSettings() { return *holder->getUserSettings(); }

    static ExportSources songSources()
    {
        ExportSources sources;
        sources.projectName = "Song";
        // The second stem is not audible, which lets the tests show that its row starts ticked all
        // the same and that the flag reaches the controller separately from the tick.
        sources.stems = {{true, "Vocals"}, {false, "Other"}};
        return sources;
    }

    std::unique_ptr<UI::ExportView> makeView (double sampleRate = 44100.0, int bitDepth = 16)
    {
        auto view =
            std::make_unique<UI::ExportView> (&controller, songSources(), sampleRate, bitDepth, "Song");
        // 400 is just a starting height: once the WAV panel has settled, the view has made itself
        // 450 high.
        view->setSize (450, 400);
        test_support::pumpMessagesFor (30); // the format box and the option panel settle asynchronously
        return view;
    }

    static void chooseFormat (UI::ExportView& view, int formatIndex)
    {
        // Formats are counted from 0 but combo box ids from 1, since JUCE keeps id 0 for "nothing
        // selected". MP3, index 3, is therefore id 4. The notification is sent so that the view
        // swaps its panel as it would for a user's choice.
        view.formatBox.setSelectedId (formatIndex + 1, juce::sendNotificationSync);
        test_support::pumpMessagesFor (30);
    }

    static void click (juce::Button& button)
    {
        button.triggerClick(); // delivered on a later turn of the message loop
        test_support::pumpMessagesFor (30);
    }

    static void setFolder (UI::ExportView& view, const juce::File& target)
    {
        // Sent with a notification so that the view hears of the new folder and updates its Export
        // button.
        view.folderField.setText (target.getFullPathName(), juce::sendNotificationSync);
    }

    settings::SharedSettings holder;
    // Views hold a pointer to this and call cancelExport when they close. The tests keep their
    // views in locals, which go before the fixture does.
    FakeExportController controller;
    juce::File folder;
};

TEST_F (ExportViewTest, OpensWithItsTextsNamesAndDefaults)
{
    auto view = makeView();

    // With no stored path the view falls back to the user's documents folder.
    EXPECT_EQ (view->folderField.getText(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
    EXPECT_EQ (view->formatBox.getText(), "Wav");
    EXPECT_EQ (view->exportToLabel.getText(), "Export to :");
    EXPECT_EQ (view->chooseAudioLabel.getText(), "Choose audio to export :");
    EXPECT_EQ (view->formatLabel.getText(), "Format :");
    EXPECT_EQ (view->exportFromLabel.getText(), "Export from :");
    EXPECT_EQ (view->selectionLabel.getText(), "Selection only");
    EXPECT_EQ (view->wholeTrackLabel.getText(), "All");
    EXPECT_EQ (view->browseButton.getButtonText(), "...");
    EXPECT_EQ (view->exportButton.getButtonText(), "Export");
    EXPECT_EQ (view->cancelButton.getButtonText(), "Cancel");
    EXPECT_TRUE (view->exportButton.isEnabled());

    juce::StringArray items;
    for (int i = 0; i < view->formatBox.getNumItems(); ++i)
        items.add (view->formatBox.getItemText (i) + "=" + juce::String (view->formatBox.getItemId (i)));
    EXPECT_EQ (items.joinIntoString (","), "Wav=1,Aiff=2,Flac=3,Mp3=4,Ogg=5,NI Stem=6");

    EXPECT_EQ (view->mixRow.nameLabel.getText(), "Mix");
    // Suggested names are the project's name, an underscore and the track's name in lower case:
    // "Song" and "Vocals" make "Song_vocals".
    EXPECT_EQ (view->mixRow.nameField.getText(), "Song_mix");
    EXPECT_EQ (view->mixRow.extensionLabel.getText(), ".wav");
    ASSERT_EQ (view->stemRows.size(), 2u);
    EXPECT_EQ (view->stemRows[0]->nameLabel.getText(), "Vocals");
    EXPECT_EQ (view->stemRows[0]->nameField.getText(), "Song_vocals");
    EXPECT_EQ (view->stemRows[1]->nameField.getText(), "Song_other");

    EXPECT_TRUE (view->mixRow.toggle.getToggleState());
    for (auto& row : view->stemRows)
        EXPECT_TRUE (row->toggle.getToggleState()) << "ticked whatever the stem's audible flag";

    EXPECT_TRUE (view->wholeTrackToggle.getToggleState());
    EXPECT_FALSE (view->selectionToggle.getToggleState());
    EXPECT_EQ (view->getHeight(), 450);

    // Paints the whole view once, so its drawing code runs too.
    view->createComponentSnapshot (view->getLocalBounds());
}

TEST_F (ExportViewTest, LayoutFillsTheCentredNineTenths)
{
    // WAV: 450 high, and at least 450 wide (wider where its labels need it), the layout area nine
    // tenths of that in the middle.
    auto view = makeView();
    ASSERT_EQ (view->getHeight(), 450);
    ASSERT_GE (view->getWidth(), 450);
    // A view 450 wide gives an area of 405 starting at 22, so the folder field is 320 wide and the
    // buttons end at 427. The checks allow one pixel for rounding.
    const auto area = (int)((float)view->getWidth() * 0.9f);
    const auto left = (view->getWidth() - area) / 2;

    EXPECT_NEAR (view->folderField.getWidth(), area - 85, 1);
    EXPECT_EQ (view->browseButton.getWidth(), 35);
    EXPECT_EQ (view->mixRow.nameField.getWidth(), 250);
    EXPECT_EQ (view->stemRows[1]->nameField.getY() - view->stemRows[0]->nameField.getY(), 30);
    EXPECT_EQ (view->formatBox.getWidth(), 100);
    EXPECT_NEAR (view->cancelButton.getRight(), left + area, 1) << "the buttons sit at the right edge";
    EXPECT_EQ (view->cancelButton.getX() - view->exportButton.getX(), 120);

    // The rows ask for more than the area holds, so the layout shrinks them; laying out again must
    // start from the panel's own height, not from what the last layout left it.
    const auto panelHeight = view->getFormatPanel()->getHeight();
    for (int i = 0; i < 3; ++i)
        view->resized();
    EXPECT_EQ (view->getFormatPanel()->getHeight(), panelHeight);

    // MP3 takes the view from 450 to 460 high and its panel gets more room than the WAV one had.
    // getPanelHeight is what the panel asks for, getHeight what the layout gave it.
    chooseFormat (*view, 3);
    EXPECT_EQ (view->getFormatPanel()->getPanelHeight(), 60);
    EXPECT_GT (view->getFormatPanel()->getHeight(), panelHeight);
    // Worked out again because the width can change with the format's labels.
    const auto mp3Area = (int)((float)view->getWidth() * 0.9f);
    EXPECT_NEAR (view->cancelButton.getRight(), (view->getWidth() - mp3Area) / 2 + mp3Area, 1);
}

TEST_F (ExportViewTest, LastFormatSettingOutOfRangeReadsAsWav)
{
    // The setting holds the index counted from 0, so 0 to 5 are valid: 3 is MP3 and 5 the last
    // entry. 7 and -1 lie on either side of that range and fall back to WAV instead of leaving the
    // box empty.
    const std::pair<juce::var, const char*> cases[] = {{7, "Wav"}, {-1, "Wav"}, {3, "Mp3"}, {5, "NI Stem"}};

    for (const auto& [stored, shown] : cases)
    {
        userSettings().setValue (settings_keys::lastExportFormat, stored);
        auto view = makeView();
        EXPECT_EQ (view->formatBox.getText(), shown) << stored.toString();
    }

    userSettings().setValue (settings_keys::lastExportPath, folder.getFullPathName());
    EXPECT_EQ (makeView()->folderField.getText(), folder.getFullPathName());
}

TEST_F (ExportViewTest, ExportNeedsAFolderAndCompleteOptions)
{
    auto view = makeView();
    view->folderField.setText ({}, juce::sendNotificationSync);
    EXPECT_FALSE (view->exportButton.isEnabled());

    setFolder (*view, folder);
    EXPECT_TRUE (view->exportButton.isEnabled());

    // The folder is set here by default, so the button is disabled by the sample rate alone: the
    // rate has no matching entry and the options stay incomplete.
    auto oddRate = makeView (22050.0);
    EXPECT_FALSE (oddRate->exportButton.isEnabled()) << "WAV offers no 22.05 kHz";
}

TEST_F (ExportViewTest, BrowseButtonPutsTheChosenFolderInTheFieldAndTheSettings)
{
    test_support::ScriptedFileChoosers choosers;
    auto view = makeView();
    // Emptied so that neither the field nor the settings offer a folder for the first chooser to
    // start in.
    view->folderField.setText ({}, juce::sendNotificationSync);

    click (view->browseButton);
    ASSERT_EQ (choosers.requests().size(), 1u);
    EXPECT_EQ (choosers.requests()[0].mode, UI::FileChoosers::Mode::openFolder);
    EXPECT_EQ (choosers.requests()[0].title, "Select output directory");
    EXPECT_EQ (choosers.requests()[0].start, juce::File()) << "no folder chosen before";

    // An empty result is what a cancelled chooser delivers.
    ASSERT_TRUE (choosers.choose ({}));
    EXPECT_TRUE (view->folderField.getText().isEmpty()) << "a cancel changes nothing";
    EXPECT_FALSE (view->exportButton.isEnabled());

    click (view->browseButton);
    ASSERT_TRUE (choosers.choose ({folder}));
    EXPECT_EQ (view->folderField.getText(), folder.getFullPathName());
    EXPECT_EQ (userSettings().getValue (settings_keys::lastExportPath), folder.getFullPathName());
    EXPECT_TRUE (view->exportButton.isEnabled());

    // The third chooser starts in the folder picked by the second. It is left open on purpose, so
    // that the view is destroyed while an answer is still pending.
    click (view->browseButton);
    EXPECT_EQ (choosers.requests().back().start, folder);
    view.reset();
    EXPECT_EQ (choosers.numShown(), 0) << "the chooser closes with the view";
}

TEST_F (ExportViewTest, FormatChoiceSetsExtensionsHeightAndStemRows)
{
    auto view = makeView();
    // Unticked before the formats change, to see later what a trip through NI Stem does to a row
    // that was disabled by its own tick.
    view->stemRows[1]->toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (view->stemRows[1]->nameField.isEnabled());

    // Pairs of format index and the height of the view. FLAC, MP3 and Ogg need 10 px more than the
    // others.
    const std::pair<int, int> heights[] = {{0, 450}, {1, 450}, {2, 460}, {3, 460}, {4, 460}, {5, 450}};
    const char* extensions[] = {".wav", ".aiff", ".flac", ".mp3", ".ogg", ".m4a"};

    for (const auto& [format, height] : heights)
    {
        chooseFormat (*view, format);
        EXPECT_EQ (view->getHeight(), height) << format;
        EXPECT_EQ (view->getFormatIndex(), format);
        EXPECT_EQ (view->mixRow.extensionLabel.getText(), extensions[format]);
        EXPECT_EQ (view->stemRows[0]->extensionLabel.getText(), extensions[format]);
        // Fetched anew on each pass, as the panel belongs to the chosen format and a pointer from
        // before the change may no longer be valid.
        ASSERT_NE (view->getFormatPanel(), nullptr);
        EXPECT_EQ (view->getFormatPanel()->getParentComponent(), view.get());
    }

    // An index outside the six formats gets a plain default height instead of an error.
    EXPECT_EQ (UI::ExportView::getHeightForFormat (9), 400);

    for (auto& row : view->stemRows)
    {
        EXPECT_FALSE (row->toggle.isVisible()) << "NI Stem writes every stem";
        EXPECT_FALSE (row->nameField.isEnabled());
        EXPECT_FALSE (row->extensionLabel.isEnabled());
    }

    // Leaving NI Stem brings the ticks back and enables the rows again. The second row's name
    // field is enabled too, although it was disabled before the formats were tried.
    chooseFormat (*view, 0);

    for (auto& row : view->stemRows)
    {
        EXPECT_TRUE (row->toggle.isVisible());
        EXPECT_TRUE (row->nameLabel.isEnabled()) << "enabled again even when unticked";
        EXPECT_TRUE (row->nameField.isEnabled());
    }

    // The mix row still follows its own tick after the format changes.
    view->mixRow.toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (view->mixRow.nameField.isEnabled());
    EXPECT_FALSE (view->mixRow.extensionLabel.isEnabled());
}

TEST_F (ExportViewTest, ExportClickHandsTheChoicesToTheController)
{
    auto view = makeView (48000.0, 24);
    setFolder (*view, folder);
    // Set without a notification: the names are read when the export starts, so the view need not
    // hear of the change.
    view->stemRows[0]->nameField.setText ({}, juce::dontSendNotification);
    view->stemRows[1]->toggle.setToggleState (false, juce::sendNotificationSync);
    view->selectionToggle.setToggleState (true, juce::sendNotificationSync);
    chooseFormat (*view, 2);

    click (view->exportButton);
    // The start comes from the message loop, so the test waits for the count before it reads what
    // the controller recorded.
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return controller.starts == 1; }));

    EXPECT_TRUE (folder.isDirectory()) << "a missing folder is made";
    EXPECT_EQ (controller.formatIndex, 2);
    EXPECT_EQ (controller.mixTarget.file, folder.getChildFile ("Song_mix.flac"));
    EXPECT_TRUE (controller.mixTarget.selected);
    // Selected comes from the ticks, active from the audible flags in the sources. They are equal
    // here because the second stem is both unticked and not audible.
    EXPECT_EQ (controller.stemSelected, (std::vector<bool>{true, false}));
    EXPECT_EQ (controller.stemActive, (std::vector<bool>{true, false}));
    // The first name was emptied, so its file takes the track's name as written, "Vocals", without
    // the "Song_" prefix or lower case. The second keeps its suggested name although it is not
    // selected, because the lists run parallel to the stems.
    EXPECT_EQ (controller.stemFiles, (std::vector<juce::File>{folder.getChildFile ("Vocals.flac"),
                                                              folder.getChildFile ("Song_other.flac")}))
        << "an empty name field exports under the track name";
    EXPECT_TRUE (controller.selectionOnly);
    // Rate and depth are those the view was opened with, carried through the change to FLAC.
    EXPECT_DOUBLE_EQ (controller.sampleRate, 48000.0);
    EXPECT_EQ (controller.bitDepth, 24);
    EXPECT_EQ (controller.qualityIndex, 5);

    EXPECT_EQ (userSettings().getValue (settings_keys::lastExportPath), folder.getFullPathName());
    EXPECT_EQ (userSettings().getIntValue (settings_keys::lastExportFormat), 2);
    EXPECT_EQ (view->exportButton.getButtonText(), "Stop");
}

TEST_F (ExportViewTest, NamesNeverLeaveTheChosenFolder)
{
    auto view = makeView();
    setFolder (*view, folder);
    // Taken as a path this would climb two levels above the folder. The check is on the parent
    // directory, so the name may be altered but the file must land in the chosen folder.
    view->mixRow.nameField.setText ("../../escape", juce::dontSendNotification);

    click (view->exportButton);
    ASSERT_EQ (controller.starts, 1);
    EXPECT_EQ (controller.mixTarget.file.getParentDirectory(), folder);
    EXPECT_EQ (controller.stemFiles[0].getParentDirectory(), folder);
}

TEST_F (ExportViewTest, ExistingFilesAreListedInOneQuestion)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto mixFile = folder.getChildFile ("Song_mix.wav");
    const auto vocalsFile = folder.getChildFile ("Song_vocals.wav");
    ASSERT_TRUE (mixFile.create());
    ASSERT_TRUE (vocalsFile.create());
    // Created before the view needs it, so that the question has a displayer to appear in.
    UI::MessageDisplayer::getInstance();

    // The order matters: No comes first and starts nothing, so the count is still 0 when the
    // second round checks it before answering. With Yes first, that check would find 1.
    for (const auto answerYes : {false, true})
    {
        auto view = makeView();
        setFolder (*view, folder);
        click (view->exportButton);

        EXPECT_EQ (controller.starts, 0);
        auto* question = UI::MessageDisplayer::getInstance()->getDialog (0);
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getView()->getMessageLabel().getText(),
                   "The following files already exist. Do you want to overwrite them?");
        ASSERT_NE (question->getView()->getDetailLabel(), nullptr);
        // The detail lists the mix first and then the stems, each path followed by "; ", the last
        // one included. The second stem has no file yet and is left out.
        EXPECT_EQ (question->getView()->getDetailLabel()->getText(),
                   mixFile.getFullPathName() + "; " + vocalsFile.getFullPathName() + "; ");

        if (answerYes)
            click (question->getView()->getFirstButton());
        else
            click (question->getView()->getSecondButton());

        // The dialog closes on a later turn of the message loop. Waiting for it to go keeps the
        // next round from finding the old question at index 0.
        ASSERT_TRUE (test_support::pumpMessagesUntil (
            [] { return ! UI::MessageDisplayer::getInstance()->hasMessage (0); }));
        EXPECT_EQ (controller.starts, answerYes ? 1 : 0);
    }
}

TEST_F (ExportViewTest, AFolderThatCannotBeMadeIsReportedAndNothingStarts)
{
    // create makes a plain file at the folder's path, so creating a directory there fails.
    ASSERT_TRUE (folder.create()); // a file where the folder should be
    UI::MessageDisplayer::getInstance();

    auto view = makeView();
    setFolder (*view, folder);
    click (view->exportButton);

    EXPECT_EQ (controller.starts, 0);
    auto* warning = UI::MessageDisplayer::getInstance()->getDialog (0);
    ASSERT_NE (warning, nullptr);
    EXPECT_EQ (warning->getView()->getMessageLabel().getText(), "Failed to create export directory");
    EXPECT_EQ (warning->getView()->getDetailLabel()->getText(), folder.getFullPathName());
    EXPECT_EQ (userSettings().getValue (settings_keys::lastExportFormat), juce::String())
        << "the format is stored only for an export that starts";
}

TEST_F (ExportViewTest, StopCancelsAndAFailedExportReturnsToIdle)
{
    auto view = makeView();
    setFolder (*view, folder);
    click (view->exportButton);
    ASSERT_EQ (controller.starts, 1);

    // The view polls the controller from its timer, so the new progress arrives only after
    // pumping. It is passed on unchanged, which is why an exact comparison works.
    controller.progress = 0.4;
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return view->getProgress() == 0.4; }));
    EXPECT_EQ (view->exportButton.getButtonText(), "Stop");

    // While an export runs, the same button asks for a cancel. The fake keeps exporting set, so
    // the view is still waiting at this point.
    click (view->exportButton);
    EXPECT_EQ (controller.cancels, 1);
    EXPECT_EQ (controller.starts, 1) << "Stop starts nothing";

    // The export ends at 0.4. An end short of 1.0 counts as failed or stopped: the progress
    // returns to 0.0 and the button offers Export again.
    controller.exporting = false;
    // The timer stops when the view has noticed the end, so it marks the moment from which the
    // idle state can be checked.
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return ! view->isTimerRunning(); }));
    EXPECT_EQ (view->getProgress(), 0.0);
    EXPECT_EQ (view->exportButton.getButtonText(), "Export");
    EXPECT_TRUE (view->exportButton.isVisible());

    click (view->exportButton);
    EXPECT_EQ (controller.starts, 2) << "each click starts afresh";
}

TEST_F (ExportViewTest, ASuccessfulExportLeavesOnlyDone)
{
    auto view = makeView();
    setFolder (*view, folder);
    click (view->exportButton);

    // Both fields change before the message loop runs again, so the timer sees a finished export
    // at full progress. The 1.0 is what tells success from the failed case.
    controller.progress = 1.0;
    controller.exporting = false;
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return ! view->isTimerRunning(); }));

    EXPECT_EQ (view->getProgress(), 1.0);
    EXPECT_FALSE (view->exportButton.isVisible());
    EXPECT_FALSE (view->exportButton.isEnabled());
    EXPECT_EQ (view->cancelButton.getButtonText(), "Done");

    // Counted from here because closing adds one more cancel, even after an export that has
    // finished.
    const auto cancelsBefore = controller.cancels;
    view.reset();
    EXPECT_EQ (controller.cancels, cancelsBefore + 1) << "closing the view cancels";
}

TEST_F (ExportViewTest, WithoutAControllerNothingStarts)
{
    std::unique_ptr<UI::ExportView> view;
    {
        // This controller dies at the end of the block while the view lives on, so the view has to
        // notice that its controller is gone before it uses it.
        FakeExportController shortLived;
        view = std::make_unique<UI::ExportView> (&shortLived, songSources(), 44100.0, 16, "Song");
    }

    test_support::pumpMessagesFor (30);
    setFolder (*view, folder);
    click (view->exportButton);
    // Called directly as well, so the case is covered without the button. The folder must still be
    // missing afterwards: the view gives up before it creates anything.
    view->launchExport (true);
    EXPECT_FALSE (folder.exists());
    EXPECT_FALSE (view->isTimerRunning());
}

TEST_F (ExportViewTest, DialogOpensOnceAndClosingDeletesTheView)
{
    UI::DialogWindowExport dialog;
    dialog.show (&controller, songSources(), 44100.0, 16, "Song");

    auto* window = dialog.getDialogWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Export");
    ASSERT_NE (dialog.getContent(), nullptr);

    // The second show passes another project name; an unchanged pointer proves that the open view
    // was neither replaced nor rebuilt.
    auto* firstView = dialog.getContent();
    dialog.show (&controller, songSources(), 44100.0, 16, "Other");
    EXPECT_EQ (dialog.getContent(), firstView) << "an open dialog is left as it is";

    test_support::pumpMessagesFor (30);
    EXPECT_EQ (dialog.getContent()->getFormatIndex(), 0);

    click (dialog.getContent()->cancelButton);
    // Closing happens in the message loop, so the test waits for the content and the window to be
    // gone.
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return dialog.getContent() == nullptr; }));
    EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return dialog.getDialogWindow() == nullptr; }));
    // A lower bound, because the click and the view's destruction may both ask for a cancel.
    EXPECT_GE (controller.cancels, 1);

    dialog.show (&controller, songSources(), 44100.0, 16, "Song");
    EXPECT_NE (dialog.getContent(), nullptr) << "opens again with a fresh view";
}

TEST_F (ExportViewTest, DialogGoingAwayWithItsWindowOpenReportsNothing)
{
    UI::MessageDisplayer::getInstance();
    {
        // The inner block destroys the dialog while its window is still open. The pumping after it
        // gives a late close callback the chance to arrive, and that must not be reported as an
        // error.
        UI::DialogWindowExport dialog;
        dialog.show (&controller, songSources(), 44100.0, 16, "Song");
        test_support::pumpMessagesFor (30);
    }

    test_support::pumpMessagesFor (50);
    EXPECT_FALSE (UI::MessageDisplayer::getInstance()->hasMessage (0));

    // The counterpart: the callback is called by hand with a null owner, which is reported. It
    // shows that the silence before was not due to a displayer that shows nothing.
    UI::DialogWindowExport::handleExportAudioFile (0, nullptr);
    test_support::pumpMessagesFor (50);
    auto* report = UI::MessageDisplayer::getInstance()->getDialog (0);
    ASSERT_NE (report, nullptr) << "a callback without its owner is reported";
    EXPECT_EQ (report->getView()->getMessageLabel().getText(), "ERROR export");
}

} // namespace

// A translation longer than the English the dialog was laid out for gets room: the label's column widens
// and the dialog with it, so no label of any format's panel shrinks far or breaks, in any language.
TEST_F (ExportViewTest, EveryLabelHasRoomForItsTextInEveryLanguageAndFormat)
{
    UI::LookAndFeelKovraStems lookAndFeel;
    // Text widths depend on the fonts of the look and feel, so it is made the default before any
    // component measures its labels.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    for (const auto language : {1000, 1001, 1003})
    {
        SCOPED_TRACE (language);
        // Applied before the sources and the dialog are built, since the stem names are translated
        // as they are added.
        ASSERT_TRUE (LanguageManager().applyLanguage (language));

        ExportSources sources;
        sources.projectName = "Song";

        for (const auto* stem : {"Vocals", "Drums", "Bass", "Backing", "Other"})
            sources.stems.push_back ({true, juce::translate (stem)});

        // A new dialog for each language, so the widths are worked out afresh from the translated
        // texts.
        UI::DialogWindowExport dialog;
        dialog.show (&controller, sources, 44100.0, 16, "Song");
        auto* view = dialog.getContent();
        ASSERT_NE (view, nullptr);
        // Waits until the view is on screen, so that its first layout is not judged half done.
        ASSERT_TRUE (test_support::pumpMessagesUntil ([view] { return view->isShowing(); }));

        // The width the view asks for holds every row the layout places.
        const std::function<void (juce::Component&)> expectInside = [&] (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                // Hidden or empty components take no room, like the stem ticks under NI Stem.
                // Their children are skipped with them.
                if (! child->isVisible() || child->getBounds().isEmpty())
                    continue;

                // A child's bounds are relative to its own parent, so they are converted to the
                // view's coordinates before the comparison. Without this a nested label at (0, 0)
                // would pass wherever its panel lay.
                const auto bounds = view->getLocalArea (child->getParentComponent(), child->getBounds());
                EXPECT_TRUE (view->getLocalBounds().contains (bounds))
                    << child->getName() << " " << bounds.toString() << " outside "
                    << view->getLocalBounds().toString();
                expectInside (*child);
            }
        };

        for (int format = 0; format < view->formatBox.getNumItems(); ++format)
        {
            SCOPED_TRACE (format);
            chooseFormat (*view, format);
            // Joined into one string so that a failure prints the texts that lack room; an empty
            // string means none was found.
            EXPECT_EQ (test_support::textsWithoutRoom (*view).joinIntoString ("; "), "");
            expectInside (*view);
        }
    }

    // Translations and the default look and feel are global and would carry over into later tests.
    // The look and feel is also a local of this test, so the default must stop pointing to it
    // before it goes.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
