/*
 * Drives the whole program through one long walk on a private display: import, separation with a
 * browser sign-in, playback, export, de-bleed, cancel, save and quit, then a second process that
 * reopens the saved project. The parts run as steps in a fixed order, since later ones use the
 * tab, stems and files that earlier ones left behind. Waits in the walk pump the message loop and
 * gather the panel's status texts and highest progress, so a state that passes quickly can still
 * be checked afterwards. The same test body serves both runs, and an environment variable selects
 * the second.
 */
#include "app/kovra4protoApplication.h"
#include "foundation/dialogs/StatusView.h"
#include "foundation/platform/ProcFile.h"
#include "support/BrowserDouble.h"
#include "support/ComponentProbe.h"
#include "support/EnumPrinters.h"
#include "support/PrivateDisplay.h"
#include "support/ProgramOutput.h"
#include "support/ScriptedFileChoosers.h"
#include "support/SoundCardDouble.h"
#include "support/SpawnedProgram.h"
#include "support/TestEnvironment.h"
#include "support/UserInput.h"
#include "support/XEvents.h"
#include "support/service/engine/EngineTestSupport.h"
#include "views/TabButton.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <unistd.h>

using test_support::click;
using test_support::findButton;
using test_support::pressKey;

namespace
{
constexpr double songRate = 44100.0;
constexpr int songLength = 66150; // 1.5 s
constexpr const char* songName = "song";
// Both switch and argument: its value is the path of the saved project, and a value that is not
// empty makes the test body run reopen() and nothing else.
constexpr const char* reopenVariable = "KZ_WALK_REOPEN_PROJECT";
const juce::String callbackScheme = "kovra4stems";
// The size is also a check: startProgram() compares the primary display with it before any click
// or key, so the walk stops if the program's windows opened on some other display.
constexpr int displayWidth = 1440;
constexpr int displayHeight = 900;

/** The program's main window and its content, while it runs. */
struct Window
{
    // Both are references into the running application, so a Window may not be used once the main
    // window is gone. quit() resets it before it calls shutdown().
    MainWindow& window;
    MainComponent& content;
};

/** The user's whole road through the program's own window: the application object as it starts, its
    real main window, views, document model and separation engine. Outside stand-ins only: the
    service and identity provider (the stand-in on 127.0.0.1), the browser and desktop (a launcher
    that fetches the sign-in page and starts the program again with the address it is sent to), the
    file choosers (answered through their own interface) and the sound card. Everything else is
    clicks and keys. */
class WalkThroughTheWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so without a display of its
        // own the walk never starts to click.
        ASSERT_TRUE (test_support::usePrivateDisplay (displayWidth, displayHeight))
            << "no display of its own";
        ASSERT_TRUE (test_support::x11::defineWindowManagerAtoms());
    }

    void TearDown() override
    {
        // Covers failures raised outside a step. When step() has already taken the picture,
        // keepScreenshot() returns at once.
        if (HasFailure())
            keepScreenshot();

        API::ServiceBehaviour::set (nullptr);
    }

    /** Runs one step of the road: its name goes with every failure in it, and a failed step ends the
        road there (the later steps stand on it), leaving a screenshot of the window. */
    bool step (const juce::String& name, const std::function<void()>& body)
    {
        // HasFailure() counts EXPECT failures as well as ASSERT ones, so one unmet expectation is
        // enough to skip the steps that follow. Most callers can therefore ignore the result and
        // simply call step() again.
        if (HasFailure())
            return false;

        currentStep = name;
        std::cout << "[ walk     ] " << name << std::endl;
        {
            SCOPED_TRACE ("step: " + name.toStdString());
            // An ASSERT inside the body returns from the body alone. What decides whether the step
            // passed is the look at HasFailure() afterwards, not a value from the body.
            body();
        }

        if (HasFailure())
            keepScreenshot();

        return ! HasFailure();
    }

    // Takes at most one picture for each test, so the first failure's view is not overwritten by a
    // later one. The file name keeps only the letters and digits of the step: "play moves the
    // playhead" gives walk-failure-playmovestheplayhead.png. Without a window, before the start or
    // after quit(), there is nothing to draw and it returns.
    void keepScreenshot()
    {
        if (screenshotKept || shown == nullptr)
            return;

        screenshotKept = true;
        const auto file =
            juce::File (KZ_TEST_BINARY_DIR)
                .getChildFile ("walk-failure-" +
                               currentStep.retainCharacters ("abcdefghijklmnopqrstuvwxyz"
                                                             "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") +
                               ".png");
        std::cout << (test_support::saveSnapshot (*shown, file) ? "Screenshot of the window: "
                                                                : "No screenshot could be written to ")
                  << file.getFullPathName() << std::endl;
    }

    /** Runs the message loop until the condition holds, looking at the panel's status line on the way. */
    bool waitFor (const std::function<bool()>& condition)
    {
        return test_support::pumpMessagesUntil (
            [&]
            {
                // The panel is read before the condition at each check, so the text on show at the
                // moment the condition comes true is recorded too. A text that comes and goes
                // between two checks is not seen.
                watchSeparationPanel();
                return condition();
            });
    }

    void watchSeparationPanel()
    {
        // There is no window before startProgram() has filled this in, nor after quit() has reset
        // it.
        if (window == nullptr)
            return;

        auto* panel = window->content.getSeparationPanel();
        // The list keeps each text once, in the order of first sight, and is not cleared between
        // steps. A contains() on it therefore says that a text has been shown at some time, not
        // that it is on the label now.
        statusTexts.addIfNotAlreadyThere (panel->getStatusLabel().getText());
        highestProgress = juce::jmax (highestProgress, panel->getProgress());
    }

    /** A click that must land on what the user aims at; the program then handles it. */
    void clickOn (juce::Component* target, const juce::String& what)
    {
        // These assertions return from this helper only, and the caller goes on to its next line.
        // The short pump at the end lets the program react to the click before the caller looks at
        // the outcome.
        ASSERT_NE (target, nullptr) << what << " is not shown";
        ASSERT_TRUE (click (*target)) << what << " cannot be clicked (hidden or covered)";
        test_support::pumpMessagesFor (30);
    }

    void typeKey (juce::Component& inWindow, const juce::KeyPress& key)
    {
        ASSERT_TRUE (pressKey (inWindow, key)) << key.getTextDescription() << " could not be typed";
        test_support::pumpMessagesFor (60);
    }

    /** The first message box on the desktop whose message contains the text (any box for ""), or null. */
    static juce::Component* dialogSaying (const juce::String& text)
    {
        auto* view = test_support::findOnDesktop (
            [&] (juce::Component& c)
            {
                auto* box = dynamic_cast<UI::StatusView*> (&c);
                return box != nullptr && box->getMessageLabel().getText().contains (text);
            });
        // Gives the window around the box rather than the view that was found, so quit() can name
        // that window in its failure message.
        return view != nullptr ? view->getTopLevelComponent() : nullptr;
    }

    /** Answers the message boxes as a user does, the one in front first: OK on each. Gives their messages,
        the first answered first. */
    juce::StringArray answerMessageBoxes()
    {
        juce::StringArray messages;

        // Answering one box brings the next modal one to the front, so the loop goes on until
        // nothing is modal or the modal component holds no StatusView, such as another kind of
        // dialog.
        while (auto* front = juce::Component::getCurrentlyModalComponent())
        {
            auto* box = dynamic_cast<UI::StatusView*> (test_support::findShowing (
                *front, [] (juce::Component& c) { return dynamic_cast<UI::StatusView*> (&c) != nullptr; }));

            if (box == nullptr)
                break;

            messages.add (box->getMessageLabel().getText());
            EXPECT_TRUE (click (box->getFirstButton()))
                << "OK cannot be clicked on \"" << messages.strings.getLast() << "\"";
            const juce::Component::SafePointer<juce::Component> closing (front);

            // The box has to be gone before the next turn, or the same one would be found in front
            // again and its message counted twice. Both deletion and hiding count as gone. A box
            // that stays ends the loop, which would otherwise click on it for ever.
            if (! waitFor ([&] { return closing == nullptr || ! closing->isShowing(); }))
            {
                ADD_FAILURE() << "the box \"" << messages.strings.getLast() << "\" stays";
                break;
            }
        }

        return messages;
    }

    /** A stereo tone, 16 bits. */
    juce::File writeSong (const juce::File& folder) const
    {
        const auto file = folder.getChildFile (juce::String (songName) + ".wav");
        juce::WavAudioFormat wav;
        // The writer takes over the stream, hence the release(). It completes the file's header
        // when it is destroyed on return, so the song can be read only once this method has ended.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), songRate, 2, 16, {}, 0));
        juce::AudioBuffer<float> tone (2, songLength);

        // Two sines of about 421 Hz and 91 Hz (0.06 and 0.013 radians a sample at 44100 Hz) with
        // amplitudes 0.2 and 0.1, so the sum stays within 0.3 and does not clip. The first sine is
        // shifted by one radian in the second channel, which makes the two channels differ.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < songLength; ++i)
                tone.setSample (channel, i,
                                0.2f * std::sin ((float)i * 0.06f + (float)channel) +
                                    0.1f * std::sin ((float)i * 0.013f));

        writer->writeFromAudioSampleBuffer (tone, 0, songLength);
        return file;
    }

    /** Starts the program as its entry does, with the sound card double in place of the system's. */
    void startProgram (kovra4protoApplication& application)
    {
        application.initialise ({});

        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        ASSERT_NE (display, nullptr);
        ASSERT_EQ (display->totalArea, juce::Rectangle<int> (displayWidth, displayHeight))
            << "the program is not on the test's own display";

        auto* mainWindow = application.getMainWindow();
        ASSERT_NE (mainWindow, nullptr);
        ASSERT_NE (mainWindow->getMainComponent(), nullptr);
        window = std::make_unique<Window> (Window{*mainWindow, *mainWindow->getMainComponent()});
        shown = mainWindow;

        auto& devices = window->content.deviceManager;
        // The type must be registered before it can be selected by name. Selecting it replaces the
        // system's device, and the cast gives null if the current device is then anything but the
        // double.
        devices.addAudioDeviceType (std::make_unique<test_support::SoundCardDoubleType>());
        devices.setCurrentAudioDeviceType (test_support::SoundCardDouble::typeName, true);
        soundCard = dynamic_cast<test_support::SoundCardDouble*> (devices.getCurrentAudioDevice());
        ASSERT_NE (soundCard, nullptr) << "the sound card double did not open";
    }

    /** The shown project's track area, or null. */
    UI::TrackMixerView* trackArea() const { return window->content.getCentralFrame()->getTrackMixerView(); }

    // Borrowed from the live view, and null as long as there is no track area or no stems view.
    // stemNames() turns that null into an empty list, so a wait for a number of names can begin
    // before the rows exist.
    const std::vector<std::unique_ptr<UI::StemTrackView>>* stemRows() const
    {
        auto* area = trackArea();
        return area != nullptr && area->getStemsView() != nullptr ? &area->getStemsView()->getRows()
                                                                  : nullptr;
    }

    juce::StringArray stemNames() const
    {
        juce::StringArray names;

        if (const auto* rows = stemRows())
            for (const auto& row : *rows)
                names.add (row->getPanel().getNameLabel().getText());

        return names;
    }

    UI::SeparationButton* separationButton (const juce::String& caption) const
    {
        return dynamic_cast<UI::SeparationButton*> (
            findButton (*window->content.getSeparationPanel(), caption));
    }

    /** Picks a format in the export dialog's box as a user does with the keyboard: a click on the box
        gives it the keys (and opens its list, which a click beside it closes again), and the arrow keys
        then step through the formats. */
    void chooseFormat (UI::ExportView& view, const juce::String& name)
    {
        auto& box = view.formatBox;
        clickOn (&box, "the format box");
        ASSERT_TRUE (waitFor ([&] { return box.hasKeyboardFocus (true); })) << "the format box has no keys";
        // The result is not asserted, because the arrow keys need a closed list: the next wait
        // checks that, whether or not the list was seen open.
        waitFor ([&] { return box.isPopupActive(); });

        // The open list takes this click and closes.
        test_support::click (view.formatLabel);
        ASSERT_TRUE (waitFor ([&] { return ! box.isPopupActive(); })) << "the format list stays open";
        ASSERT_TRUE (box.hasKeyboardFocus (true)) << "the format box lost the keys";

        int target = -1;

        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == name)
                target = i;

        ASSERT_GE (target, 0) << "no format " << name;

        // Each press has to move the selection before the next is sent. From index 0 to a target
        // of 2 that makes two presses of the down key; from 3 it is one press of the up key. A key
        // without effect ends the loop through the assertion instead of repeating for ever.
        while (box.getSelectedItemIndex() != target)
        {
            const auto before = box.getSelectedItemIndex();
            typeKey (view,
                     juce::KeyPress (before < target ? juce::KeyPress::downKey : juce::KeyPress::upKey));
            ASSERT_TRUE (waitFor ([&] { return box.getSelectedItemIndex() != before; }))
                << "the arrow keys do not move the format";
        }
    }

    /** What one export through the dialog wrote. */
    struct Exported
    {
        // The names are read from the dialog's rows before the export, the files from the folder
        // after it. Both stay empty when the dialog does not open.
        juce::StringArray listedStems;
        juce::Array<juce::File> files;
    };

    /** Ctrl+E, then the folder through the dialog's "..." chooser, the format, Export, and Done. */
    Exported exportThroughTheDialog (const juce::File& folder, const juce::String& format)
    {
        // This method returns a value, and ASSERT macros work only in functions that return void.
        // It therefore uses EXPECT and returns early by hand where going on would use a null
        // dialog.
        Exported result;
        typeKey (window->window, juce::KeyPress ('e', juce::ModifierKeys::ctrlModifier, 0));
        auto* dialog = window->content.getExportDialog();
        EXPECT_TRUE (waitFor (
            [&] {
                // The dialog is fetched anew at each check, since it may appear only after the key
                // has been handled. The assignment also leaves the pointer for the code below.
                return (dialog = window->content.getExportDialog()) != nullptr &&
                       dialog->getDialogWindow() != nullptr;
            }))
            << "Ctrl+E opened no export dialog";

        if (dialog == nullptr || dialog->getDialogWindow() == nullptr)
            return result;

        auto& view = *dialog->getContent();
        EXPECT_TRUE (waitFor ([&] { return view.isShowing(); }));

        for (const auto& row : view.stemRows)
            result.listedStems.add (row->nameLabel.getText());

        // The scripted choosers keep their requests from earlier steps, so a new one shows as the
        // count going up by one, not as a count of one.
        const auto chooserCount = choosers.requests().size();
        clickOn (&view.browseButton, "the folder button");
        EXPECT_EQ (choosers.requests().size(), chooserCount + 1) << "no folder chooser";
        EXPECT_TRUE (choosers.choose ({folder}));
        EXPECT_TRUE (waitFor ([&] { return view.folderField.getText().isNotEmpty(); }));

        chooseFormat (view, format);

        // A failed assertion in chooseFormat() ends only that method. Without this look the export
        // would go on in whichever format happened to be selected.
        if (HasFatalFailure())
            return result;

        EXPECT_TRUE (waitFor ([&] { return view.exportButton.isEnabled(); })) << "Export stays disabled";
        clickOn (&view.exportButton, "Export");
        // One button carries both meanings, and its caption tells them apart: only once it reads
        // "Done" is the export over, so the click below has to wait for that.
        EXPECT_TRUE (waitFor ([&] { return view.cancelButton.getButtonText() == "Done"; }))
            << "the export did not finish";
        EXPECT_EQ (dialogSaying (""), nullptr) << "the export showed a message";

        clickOn (&view.cancelButton, "Done");
        EXPECT_TRUE (waitFor ([&] { return dialog->getDialogWindow() == nullptr; }));

        // A folder listing comes in no fixed order, while the steps pick files by position, so the
        // list is sorted. Each export is given a folder of its own; one shared by two exports
        // would mix their files here.
        result.files = folder.findChildFiles (juce::File::findFiles, false);
        result.files.sort();
        return result;
    }

    /** The file holds the song as AIFF: two channels, its rate and its length. Gives the samples, channel
        after channel. */
    static std::vector<float> readBackAiff (const juce::File& file)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        juce::AiffAudioFormat aiff;
        // The reader takes over the stream, and the last argument has the stream deleted as well
        // if the file cannot be read as AIFF.
        std::unique_ptr<juce::AudioFormatReader> reader (
            aiff.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
        {
            ADD_FAILURE() << "not an AIFF file";
            return {};
        }

        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, songRate);
        EXPECT_EQ (reader->lengthInSamples, songLength) << "the length is not the song's";

        juce::AudioBuffer<float> buffer ((int)reader->numChannels, (int)reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

        std::vector<float> samples;

        // The second channel follows the whole of the first. For the song that makes 132300
        // samples, with channel 1 starting at index 66150. Two exports can then be compared with a
        // plain == on the vectors.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            samples.insert (samples.end(), buffer.getReadPointer (channel),
                            buffer.getReadPointer (channel) + buffer.getNumSamples());

        return samples;
    }

    /** The window's close button, as the window manager reports its click; then the program's end, which
        leaves nothing running. */
    void quit (kovra4protoApplication& application);

    /** The walk of a second run: the program starts again and opens the saved project. */
    void reopen (const juce::File& projectFile);

    std::unique_ptr<Window> window;
    // Kept apart from the window above for the screenshots alone. As a SafePointer it turns null
    // when the component is deleted, so a late failure draws nothing instead of reading a dead
    // window.
    juce::Component::SafePointer<juce::Component> shown;
    // Owned by the program's device manager, so it is valid only while that device is the current
    // one.
    test_support::SoundCardDouble* soundCard = nullptr;
    test_support::ScriptedFileChoosers choosers;
    juce::StringArray statusTexts;
    double highestProgress = 0.0;
    // The name a screenshot gets if something fails before the first step has begun.
    juce::String currentStep = "start";
    bool screenshotKept = false;
};

juce::Array<juce::var> requestsTo (const test_support::StandIn& standIn, const juce::String& method,
                                   const juce::String& pathStart)
{
    juce::Array<juce::var> found;

    for (const auto& request : standIn.getRequests())
        if (request["method"].toString() == method && request["path"].toString().startsWith (pathStart))
            found.add (request);

    return found;
}

/** The stand-in's log as "METHOD path" lines. */
juce::StringArray requestLines (const test_support::StandIn& standIn)
{
    juce::StringArray lines;

    for (const auto& request : standIn.getRequests())
        lines.add (request["method"].toString() + " " + request["path"].toString());

    return lines;
}

/** A file of /proc, its zero bytes (between a process's arguments) read as blanks: such files tell no
    size, so the framework's readers find them empty. */
juce::String readProcFile (const juce::File& file)
{
    auto text = platform::readProcFile (file.getFullPathName().toStdString());
    std::replace (text.begin(), text.end(), '\0', ' ');
    return juce::String::fromUTF8 (text.data(), (int)text.size());
}

/** The processes this process started that still run, but the stand-in's and the display's. */
juce::StringArray runningChildren()
{
    juce::StringArray found;
    const auto self = juce::String ((int)::getpid());

    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();

        // Beside the folder of each process, /proc has others such as "sys"; only names made of
        // digits are process ids.
        if (! folder.getFileName().containsOnly ("0123456789"))
            continue;

        const auto stat = readProcFile (folder.getChildFile ("stat"));
        // The process name stands in brackets and may itself hold blanks or brackets, so the
        // fields are counted from the last closing one. "42 (my (app)) S 17 ..." leaves "S 17
        // ...", with the state in fields[0] and the parent's id in fields[1].
        const auto fields =
            juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), true);
        const auto command = readProcFile (folder.getChildFile ("cmdline"));

        // Only direct children count, by their parent's id. State Z is a process that has ended
        // but has not been collected yet, so it no longer runs. The size check passes over a stat
        // text that has no parent field.
        if (fields.size() > 1 && fields[1] == self && fields[0] != "Z" && ! command.contains ("standin.py") &&
            ! command.startsWith ("Xvfb "))
            found.add (command);
    }

    return found;
}

void WalkThroughTheWindowTest::quit (kovra4protoApplication& application)
{
    ASSERT_TRUE (test_support::closeWindow (window->window));
    // The stop message is the sign that the program agreed to close. If a message box holds it up,
    // for instance over unsaved changes, the wait runs out and the failure names that box's
    // window.
    ASSERT_TRUE (waitFor ([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }))
        << "the program did not quit; a box says: "
        << (dialogSaying ("") != nullptr ? dialogSaying ("")->getName() : juce::String ("nothing"));

    // Both refer to the main window, which goes with the application's shutdown, so they are
    // cleared first. Later calls of watchSeparationPanel() and keepScreenshot() then return early.
    shown = nullptr;
    window.reset();
    application.shutdown();
    EXPECT_TRUE (test_support::pumpMessagesUntil ([] { return runningChildren().isEmpty(); }))
        << runningChildren().joinIntoString ("\n");
}

void WalkThroughTheWindowTest::reopen (const juce::File& projectFile)
{
    kovra4protoApplication application;

    if (! step ("start the program again", [&] { startProgram (application); }))
        return;

    step ("open the saved project",
          [&]
          {
              clickOn (findButton (*window->content.getTransportBar(), "Open KOVRA Project"),
                       "the open button");
              ASSERT_FALSE (choosers.requests().empty()) << "no project chooser";
              EXPECT_EQ (choosers.requests().back().mode, UI::FileChoosers::Mode::openFile);
              ASSERT_TRUE (choosers.choose ({projectFile}));
              const auto name = projectFile.getFileNameWithoutExtension();
              ASSERT_TRUE (
                  waitFor ([&] { return findButton (*window->content.getProjectTabs(), name) != nullptr; }))
                  << "no project tab " << name;
          });

    step ("the same stems and settings",
          [&]
          {
              ASSERT_TRUE (waitFor ([&] { return stemNames().size() == 2; })) << "no stem rows";
              EXPECT_EQ (stemNames(), juce::StringArray ({"Drums", "Other"}));
              // The state the first run saved: its de-bleed step turned the switch on for the
              // first row, Drums, and left the second row, Other, alone.
              EXPECT_TRUE ((*stemRows())[0]->getPanel().getDebleedButton().getToggleState())
                  << "De-bleed is off";
              EXPECT_FALSE ((*stemRows())[1]->getPanel().getDebleedButton().getToggleState());
              // Drums counts as shown because its stems were saved with the project. The first run
              // cancelled its Bass job, so Bass must be on offer again, not half done.
              EXPECT_EQ (separationButton ("Drums")->getState(), UI::SeparationButton::shown);
              EXPECT_EQ (separationButton ("Bass")->getState(), UI::SeparationButton::launchable);
              EXPECT_EQ (dialogSaying (""), nullptr) << "a box was shown";
          });

    step ("quit", [&] { quit (application); });
}
} // namespace

TEST_F (WalkThroughTheWindowTest, ImportSeparateSignInPlayExportSaveQuitAndReopen)
{
    if (const auto reopened = juce::SystemStats::getEnvironmentVariable (reopenVariable, {});
        reopened.isNotEmpty())
    {
        reopen (juce::File (reopened));
        return;
    }

    // Declared outside the application's block, so the service still answers while the program
    // shuts down.
    test_support::StandIn standIn;
    ASSERT_TRUE (standIn.isRunning()) << standIn.getStartError();
    API::ServiceBehaviour::set (std::make_shared<engine_test::TestBehaviour> (standIn.getBaseUrl(), nullptr));

    // The identity provider's page sends the browser straight back to the program with a code, which
    // buys a token. The first job's first three polls fail, then the service answers again.
    const auto token = auth_test::makeTokenExpiringIn (3600);
    // Kept as a string of its own because the cancel step installs these routes again, without the
    // failing polls that are added below.
    const auto signInRoutes = R"({"method": "GET", "path": "/authorize*", "replies": [{"status": 302,
                                    "headers": {"Location": "kovra4stems://auth/callback?code=walk"}}]},
                                  {"method": "POST", "path": "/oauth/token/", "replies": [{"status": 200,
                                    "json": {"access_token": ")" +
                              token + R"(", "token_type": "Bearer"}}]})";
    const auto failure = R"({"status": 500, "json": {"error": "busy"}})";
    standIn.setRoutes ("[" + signInRoutes + R"(, {"method": "GET", "path": "/api/jobs/*", "replies": [)" +
                       failure + "," + failure + "," + failure + R"(, {"pass": true}]}])");
    standIn.setServiceOptions (R"({"plain_results": true, "running_polls": 12})");

    test_support::ScopedBrowserDouble browser (
        test_support::StandIn::getCertificateFolder().getChildFile ("ca.pem"), KZ_APP_BINARY, callbackScheme);

    const auto folder = test_support::getTemporaryHome().getChildFile ("walk");
    ASSERT_TRUE (folder.createDirectory());
    const auto song = writeSong (folder);
    const auto saveFolder = folder.getChildFile ("saved");
    // Filled in by the save step and read by the reopen step, after the application that wrote it
    // has been destroyed, so it lives outside the block.
    juce::File projectFile;

    {
        // The block ends the application's life before the last step starts a second process on
        // the same project.
        kovra4protoApplication application;

        // The sign-in setup below is not inside a step and uses the window directly, so a failed
        // start has to leave the test here.
        if (! step ("start the program", [&] { startProgram (application); }))
            return;

        // The sign-in goes to the stand-in; the build's own addresses are placeholders.
        window->content.getSignIn()->getAuth().setup (standIn.getBaseUrl(), "qmz:user%20audiofile:owner",
                                                      "aud", "client", "secret",
                                                      "kovra4stems://auth/callback");

        step ("import a file",
              [&]
              {
                  clickOn (findButton (*window->content.getTransportBar(), "Import Audio File"),
                           "the import button");
                  ASSERT_EQ (choosers.requests().size(), 1u) << "no import chooser";
                  EXPECT_EQ (choosers.requests()[0].mode, UI::FileChoosers::Mode::openFiles);
                  ASSERT_TRUE (choosers.choose ({song}));
                  ASSERT_TRUE (waitFor (
                      [&] { return findButton (*window->content.getProjectTabs(), songName) != nullptr; }))
                      << "no project tab";
                  EXPECT_NE (trackArea(), nullptr) << "the frame shows no track area";
                  EXPECT_EQ (separationButton ("Drums")->getState(), UI::SeparationButton::launchable);
              });

        step ("choose a separation and sign in through the browser",
              [&]
              {
                  // Nobody is logged in yet, so this click has to open the browser. The button is
                  // not pressed again: the next step expects the job to go ahead by itself once
                  // the sign-in is done.
                  clickOn (separationButton ("Drums"), "Drums");
                  ASSERT_TRUE (waitFor ([&] { return browser.addresses().size() == 1; }))
                      << "no browser opened";
                  EXPECT_TRUE (browser.addresses()[0].startsWith (standIn.getBaseUrl() + "/authorize?"))
                      << browser.addresses()[0];
                  // The box is only looked for, not answered. It stays open over the job and is
                  // counted with the others in the next step.
                  ASSERT_TRUE (waitFor ([&] { return dialogSaying ("Login successful") != nullptr; }))
                      << browser.outcomes().joinIntoString ("\n");
                  ASSERT_TRUE (waitFor ([&] { return browser.outcomes().size() == 1; }));
                  EXPECT_EQ (browser.outcomes()[0],
                             "handed over kovra4stems://auth/callback?code=walk (exit 0)");
                  EXPECT_TRUE (statusTexts.contains ("Log In needed")) << statusTexts.joinIntoString (" / ");
              });

        step ("watch the job, whose first polls fail",
              [&]
              {
                  // The states are compared by their order in the enum, so the wait ends at
                  // selectable or at any state after it, even if the program has already moved on.
                  ASSERT_TRUE (waitFor (
                      [&]
                      { return separationButton ("Drums")->getState() >= UI::SeparationButton::selectable; }))
                      << statusTexts.joinIntoString (" / ");
                  EXPECT_TRUE (waitFor (
                      [&] {
                          return window->content.getSeparationPanel()->getStatusLabel().getText() ==
                                 "Ready to process";
                      }));
                  EXPECT_TRUE (statusTexts.contains ("Processing | song"))
                      << statusTexts.joinIntoString (" / ");
                  EXPECT_GT (highestProgress, 0.0);
                  // Three failed polls, twelve that find the job running and one that finds it
                  // finished make 16. It is a lower bound, so further polls do no harm.
                  EXPECT_GE (requestsTo (standIn, "GET", "/api/jobs/").size(), 4 + 12);

                  // The sign-in's box, and one for each silent poll, telling the user that the program tries
                  // again; the job's boxes may have come over the sign-in's.
                  auto messages = answerMessageBoxes();
                  EXPECT_EQ (messages.size(), 4) << messages.joinIntoString (" / ");
                  EXPECT_TRUE (messages.contains ("Login successful")) << messages.joinIntoString (" / ");
                  messages.removeString ("Login successful");
                  // removeString() takes out every equal entry, so going from 4 to 3 also shows
                  // that the sign-in announced itself exactly once.
                  EXPECT_EQ (messages.size(), 3);

                  for (const auto& message : messages)
                      EXPECT_TRUE (message.startsWith ("Can't reach server at " + standIn.getBaseUrl() +
                                                       "/api/jobs/1"))
                          << message;
              });

        step ("see the stems",
              [&]
              {
                  ASSERT_TRUE (waitFor ([&] { return stemNames().size() == 2; })) << "no stem rows";
                  EXPECT_EQ (stemNames(), juce::StringArray ({"Drums", "Other"}));
                  EXPECT_EQ (separationButton ("Drums")->getState(), UI::SeparationButton::shown);

                  for (const auto& row : *stemRows())
                  {
                      auto& waveform = row->getWaveform();
                      EXPECT_TRUE (waitFor ([&] { return waveform.getThumbnail().isFullyLoaded(); }));
                      // 66150 samples at 44100 Hz are 1.5 s, and the stem may differ from that by
                      // a hundredth of a second.
                      EXPECT_NEAR (waveform.getThumbnail().getTotalLength(), songLength / songRate, 0.01);

                      // The drawn waveform: more than a flat line through the middle of the row.
                      const auto image = test_support::snapshotOf (waveform);
                      const auto area = waveform.getDrawingArea();
                      // The pixel just inside the top left corner serves as the background colour,
                      // and whatever does not match it counts as drawn. In an area of 800 by 60,
                      // which is 48000 pixels, 44000 matching ones leave 4000 drawn, above the
                      // 3200 asked for. A flat line up to four pixels thick would not pass.
                      const auto background = image.getPixelAt (area.getX() + 1, area.getY() + 1);
                      const auto drawn = area.getWidth() * area.getHeight() -
                                         test_support::countPixels (image, area, background, 8);
                      EXPECT_GT (drawn, area.getWidth() * 4) << "no waveform drawn";
                  }
              });

        step ("play moves the playhead",
              [&]
              {
                  auto& playHead = trackArea()->getTimeView().getPlayHeadView();
                  EXPECT_EQ (playHead.getCurrentTime(), 0.0);
                  // Clears what the double has heard so far, so the peak checked below belongs to
                  // this playback.
                  soundCard->resetPeak();
                  typeKey (window->window, juce::KeyPress (juce::KeyPress::spaceKey));
                  // Stopping the wait soon after 0.2 s leaves more than a second of the song, so
                  // that the pause below is the key's doing and not the end of the song.
                  EXPECT_TRUE (waitFor ([&] { return playHead.getCurrentTime() > 0.2; }))
                      << "the playhead stays at " << playHead.getCurrentTime();
                  EXPECT_GT (soundCard->getPeak(), 0.05f) << "the sound card heard nothing";

                  auto& play = *findButton (*window->content.getTransportBar(), "Play/Pause (Space)");
                  EXPECT_TRUE (play.getToggleState()) << "the play button does not show pause";
                  typeKey (window->window, juce::KeyPress (juce::KeyPress::spaceKey));
                  EXPECT_TRUE (waitFor ([&] { return ! play.getToggleState(); }))
                      << "the second space did not pause";
                  // The first pause lets the stop take effect before the position is read. A
                  // playhead still running would then move about 0.3 s in the next 300 ms, far
                  // more than the 0.05 s allowed.
                  test_support::pumpMessagesFor (100);
                  const auto stoppedAt = playHead.getCurrentTime();
                  test_support::pumpMessagesFor (300);
                  EXPECT_NEAR (playHead.getCurrentTime(), stoppedAt, 0.05)
                      << "the second space did not pause";
              });

        // Declared outside the steps because the de-bleed step compares its own export with the
        // plain one made before it.
        Exported plain, debled;

        step ("export the mix and the stems",
              [&]
              {
                  plain = exportThroughTheDialog (folder.getChildFile ("export"), "Aiff");
                  EXPECT_EQ (plain.listedStems, juce::StringArray ({"Drums", "Other"}));
                  juce::StringArray names;

                  for (const auto& file : plain.files)
                      names.add (file.getFileName());

                  EXPECT_EQ (names,
                             juce::StringArray ({"song_drums.aiff", "song_mix.aiff", "song_other.aiff"}));
                  ASSERT_EQ (plain.files.size(), 3) << "mix and two stems";

                  for (const auto& file : plain.files)
                  {
                      EXPECT_EQ (file.getFileExtension(), ".aiff");
                      const auto samples = readBackAiff (file);
                      // Looks for the highest sample over both channels together. Silence would
                      // give 0, while the imported tone reaches close to 0.3.
                      EXPECT_GT (
                          juce::FloatVectorOperations::findMaximum (samples.data(), (int)samples.size()),
                          0.05f)
                          << file.getFileName() << " is silent";
                  }
              });

        step ("de-bleed changes the stem it is turned on for",
              [&]
              {
                  auto& debleed = (*stemRows())[0]->getPanel().getDebleedButton();
                  EXPECT_FALSE (debleed.getToggleState());
                  typeKey (window->window, juce::KeyPress ('x', {}, 'x'));
                  EXPECT_TRUE (waitFor ([&] { return debleed.getToggleState(); }))
                      << "the key x did not turn De-bleed on for the first stem";

                  debled = exportThroughTheDialog (folder.getChildFile ("export-debleed"), "Aiff");
                  ASSERT_EQ (debled.files.size(), 3);
                  ASSERT_EQ (plain.files.size(), 3);

                  // Sorted by name: the drums, the mix, the other stem.
                  const auto drumsBefore = readBackAiff (plain.files[0]);
                  const auto drumsAfter = readBackAiff (debled.files[0]);
                  EXPECT_TRUE (debled.files[0].getFileName().contains ("drums"))
                      << debled.files[0].getFileName();
                  EXPECT_NE (drumsBefore, drumsAfter) << "De-bleed did not change the drums";
                  EXPECT_EQ (readBackAiff (plain.files[2]), readBackAiff (debled.files[2]))
                      << "De-bleed of the drums changed " << debled.files[2].getFileName();
              });

        step ("cancel a separation from the separation menu",
              [&]
              {
                  // Replaces the whole set of routes. The sign-in stays, but the three failing
                  // polls go, so this job gives no cause for the "Can't reach server" boxes, and
                  // the check for no box at the end of the step can hold.
                  standIn.setRoutes ("[" + signInRoutes + "]");
                  // So many running polls keep the job from finishing before it is cancelled.
                  standIn.setServiceOptions (R"({"plain_results": true, "running_polls": 100000})");
                  clickOn (separationButton ("Bass"), "Bass");
                  ASSERT_TRUE (waitFor (
                      [&]
                      {
                          // The list of texts has held this one since the first job, so it is the
                          // label itself that tells about the Bass job. The second POST, after the
                          // one for Drums, shows that the service has received the job; a cancel
                          // sent earlier would have nothing to delete there.
                          return statusTexts.contains ("Processing | song") &&
                                 window->content.getSeparationPanel()->getStatusLabel().getText() ==
                                     "Processing | song" &&
                                 requestsTo (standIn, "POST", "/api/").size() == 2;
                      }))
                      << statusTexts.joinIntoString (" / ");

                  auto& panel = *window->content.getSeparationPanel();
                  clickOn (findButton (panel, "Separation Menu"), "the separation menu button");
                  auto& menu = *window->content.getSeparationMenu();
                  ASSERT_TRUE (waitFor ([&] { return menu.isShowing(); }))
                      << "the separation menu did not open";
                  // Only the Bass job is listed, since the finished Drums job has left the list.
                  // This also guards the [0] below.
                  ASSERT_EQ (menu.getSeparationList().getEntries().size(), 1u);
                  clickOn (&menu.getSeparationList().getEntries()[0].item->getCancelButton(),
                           "the cancel button");

                  EXPECT_TRUE (
                      waitFor ([&] { return requestsTo (standIn, "DELETE", "/api/jobs/").size() == 1; }))
                      << "the service heard of no cancel: " << requestLines (standIn).joinIntoString (", ");
                  EXPECT_TRUE (waitFor (
                      [&]
                      { return separationButton ("Bass")->getState() == UI::SeparationButton::launchable; }));
                  EXPECT_TRUE (menu.getSeparationList().getEntries().empty());
                  EXPECT_TRUE (
                      waitFor ([&] { return panel.getStatusLabel().getText() == "Ready to process"; }));

                  // The button that opened the menu closes it as well, and the menu is expected to
                  // be gone as soon as the click has been handled.
                  clickOn (findButton (panel, "Separation Menu"), "the separation menu button");
                  EXPECT_FALSE (menu.isVisible());

                  // That something does not appear cannot be waited for with a condition, so late
                  // results get a fixed 200 ms to show up before the rows are checked.
                  test_support::pumpMessagesFor (200);
                  EXPECT_EQ (stemNames(), juce::StringArray ({"Drums", "Other"}))
                      << "the cancelled stems appeared";
                  EXPECT_EQ (dialogSaying (""), nullptr) << "a box was shown";
                  standIn.setServiceOptions (R"({"plain_results": true, "running_polls": 12})");
              });

        step ("save",
              [&]
              {
                  // The project has no file yet, so Ctrl+S has to ask where to put it. The count
                  // is compared with the one before the key because the import and both exports
                  // have asked already.
                  const auto chooserCount = choosers.requests().size();
                  typeKey (window->window, juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0));
                  ASSERT_TRUE (waitFor ([&] { return choosers.requests().size() == chooserCount + 1; }))
                      << "Ctrl+S asked for no folder";
                  EXPECT_EQ (choosers.requests().back().mode, UI::FileChoosers::Mode::saveFile);
                  ASSERT_TRUE (choosers.choose ({saveFolder}));
                  test_support::pumpMessagesFor (100);

                  // The path given to the chooser becomes a folder, and the program names the
                  // project file inside it. The test finds that file by its extension and takes
                  // the tab's expected name from it.
                  const auto written = saveFolder.findChildFiles (juce::File::findFiles, false, "*.kov4r");
                  ASSERT_EQ (written.size(), 1);
                  projectFile = written[0];
                  EXPECT_FALSE (window->window.hasUnsavedProjects());

                  // The tab takes the project's new name, without the mark of unsaved changes.
                  auto* tab = dynamic_cast<UI::TabButton*> (findButton (
                      *window->content.getProjectTabs(), projectFile.getFileNameWithoutExtension()));
                  ASSERT_NE (tab, nullptr) << "no tab named " << projectFile.getFileNameWithoutExtension();
                  // A hidden label and an empty one both count as no mark.
                  EXPECT_FALSE (tab->getModifiedLabel().isVisible() &&
                                tab->getModifiedLabel().getText().isNotEmpty());
                  EXPECT_EQ (dialogSaying (""), nullptr) << "a box was shown";
              });

        step ("quit", [&] { quit (application); });
    }

    step ("reopen the saved project in a new run",
          [&]
          {
              ASSERT_TRUE (projectFile.existsAsFile());

              // A new process, as a new start of the program is: this one can no longer run a message loop.
              const auto output = folder.getChildFile ("reopen.log");
              const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
              ::setenv (reopenVariable, projectFile.getFullPathName().toRawUTF8(), 1);
              // The new process inherits the variable and so takes the reopen path, and the filter
              // limits it to this one test. The variable is set only around the start and removed
              // straight after, so it does not linger in this process and send a later run of the
              // test down that path.
              test_support::SpawnedProgram run (
                  {self.getFullPathName(),
                   "--gtest_filter=WalkThroughTheWindowTest.ImportSeparateSignInPlayExportSaveQuitAndReopen"},
                  output);
              ::unsetenv (reopenVariable);
              ASSERT_TRUE (run.started);
              // The test program exits with 0 only if its checks passed, so the second run's
              // failures count here, with its output as the message. A run that does not end
              // within the limit yields no 0 either.
              EXPECT_EQ (run.waitForExit (test_support::waitLimitMs (2)), std::optional<int> (0))
                  << output.loadFileAsString();
              test_support::expectNoAssertionFailures (output);
          });
}
