/*
 * Shows an offered version and takes the user through choosing a file, downloading it and opening
 * its folder. One state value drives the view, and setState refreshes texts, visibility and layout
 * along with it. Update moves from available to downloading and opens a file chooser,
 * chooserClosed starts the download thread, and a timer polls that thread until it has an outcome,
 * which leads to downloaded or back to available. Cancelling the chooser or the download also
 * returns to available. Buttons, timer and chooser answers are handled on the message thread, so
 * only the transfer itself runs elsewhere.
 */
#include "app/updater/UpdaterView.h"

#include "app/updater/UpdateChecker.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/fonts/ApplicationFonts.h"
#include "foundation/platform/Launcher.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "ui/FlexLayout.h"
#include "ui/Palette.h"

#include <cmath>

namespace UI
{

namespace
{
constexpr float labelHeight = 18.0f;
constexpr float toggleLabelHeight = 14.0f;
constexpr float buttonWidth = 100.0f;
constexpr float rowHeight = 30.0f;
constexpr float buttonGap = 30.0f;
constexpr float spacerWidth = 1.0f;
constexpr float gapAbove = 20.0f;     // above and below the text while an update is offered
constexpr float wideGapAbove = 25.0f; // the same while it downloads or once it is downloaded
constexpr float gapAboveToggle = 20.0f;
constexpr float progressWidthShare = 0.9f;
const char* const fallbackFileName = "kovra-zader-update";

using Outcome = updater::DownloadUpdateThread::Outcome;

/** What the user reads when a download fails, by how it failed. */
const char* failureDetail (Outcome outcome)
{
    // cutShort shares the closing text. running and complete are listed only to cover the enum, as
    // timerCallback passes neither here. The texts are untranslated keys; downloadFailed
    // translates them.
    switch (outcome)
    {
        case Outcome::refused:
            return "The server did not provide the file. Please try again later.";
        case Outcome::corrupted:
            return "The downloaded file is not the announced update. It has been deleted.";
        case Outcome::notWritten:
            return "The file could not be saved in the chosen folder.";
        case Outcome::cutShort:
        case Outcome::running:
        case Outcome::complete:
            break;
    }

    return "The download was interrupted. Please try again.";
}

void setUpLabel (juce::Label& label, float height)
{
    label.setFont (getApplicationFont().withHeight (height));
    label.setJustificationType (juce::Justification::centred);
}

void setButtonColours (juce::Button& button)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (palette::background));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (palette::background));
}

} // namespace

UpdaterView::UpdaterView (const juce::URL& feed, const updater::VersionInfo& offeredVersion)
    : feedUrl (feed), offered (offeredVersion)
{
    setUpLabel (titleLabel, labelHeight);
    setUpLabel (infoLabel, labelHeight);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (infoLabel);

    setUpLabel (toggleLabel, toggleLabelHeight);
    toggleLabel.setText (juce::translate ("Do not ask me again"), juce::dontSendNotification);
    addAndMakeVisible (toggleLabel);

    {
        settings::SharedSettings holder;
        // The setting and the toggle are opposites: the setting says to check at launch, the
        // toggle says not to ask. With nothing stored the setting reads false, so the toggle
        // starts switched on.
        const auto checkAtLaunch =
            holder->getUserSettings()->getBoolValue (settings_keys::updateCheckAtLaunchApp, false);
        toggle.setToggleState (! checkAtLaunch, juce::dontSendNotification);
    }

    setButtonColours (toggle);
    addAndMakeVisible (toggle);

    updateButton.setButtonText (juce::translate ("Update"));
    cancelButton.setButtonText (juce::translate ("Cancel"));
    setButtonColours (updateButton);
    setButtonColours (cancelButton);
    updateButton.onClick = [this] { updateClicked(); };
    cancelButton.onClick = [this] { cancelClicked(); };
    addAndMakeVisible (updateButton);
    addAndMakeVisible (cancelButton);

    progressBar.setLookAndFeel (&progressLookAndFeel);
    addAndMakeVisible (progressBar);

    setState (available);
}

UpdaterView::~UpdaterView()
{
    stopTimer();

    // The transfer stops and removes its part file before the view goes.
    downloadThread.reset();
    chooser.reset();
    // The bar must not keep a pointer to progressLookAndFeel once that member is destroyed.
    progressBar.setLookAndFeel (nullptr);
}

// The layout depends on the state as much as the texts do, so resized() is called although the
// size is unchanged. Without it the rows would stay where the old state put them.
void UpdaterView::setState (int newState)
{
    state = newState;
    updateContent();
    resized();
}

void UpdaterView::updateContent()
{
    const auto isAvailable = state == available;
    const auto isDownloaded = state == downloaded;

    if (isAvailable)
    {
        titleLabel.setText ((juce::translate ("Version") + " X.Y.Z " + juce::translate ("is available"))
                                .replace ("X.Y.Z", offered.text),
                            juce::dontSendNotification);
        infoLabel.setText ((juce::translate ("You are running") + " A.B.C.")
                               .replace ("A.B.C", updater::UpdateChecker::runningVersion),
                           juce::dontSendNotification);
        updateButton.setButtonText (juce::translate ("Update"));
        cancelButton.setButtonText (juce::translate ("Cancel"));
    }
    else if (isDownloaded)
    {
        titleLabel.setText (juce::translate ("Successfully downloaded the installer for the new version"),
                            juce::dontSendNotification);
        infoLabel.setText (juce::translate ("(Updating now will quit the program)"),
                           juce::dontSendNotification);
        updateButton.setButtonText (juce::translate ("Update now"));
        cancelButton.setButtonText (juce::translate ("Later"));
    }
    else
    {
        titleLabel.setText (juce::translate ("Downloading"), juce::dontSendNotification);
        cancelButton.setButtonText (juce::translate ("Cancel"));
    }

    infoLabel.setVisible (state != downloading);
    toggle.setVisible (isAvailable);
    toggleLabel.setVisible (isAvailable);
    updateButton.setVisible (state != downloading);
    progressBar.setVisible (state == downloading);
}

void UpdaterView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (palette::background));
}

// Rebuilds the three boxes on each call, so no item of an earlier state is left over. While
// available the column is 18 + 20 + 18 + 20 + 30 + 20 + 30 = 156 high. In the other two states the
// gaps grow to 25 and the toggle row goes, giving 18 + 25 + 18 + 25 + 30 + 20 = 136.
void UpdaterView::resized()
{
    const auto width = (float)getWidth();
    const auto isDownloading = state == downloading;
    const auto space = state == downloaded || isDownloading ? wideGapAbove : gapAbove;

    buttonRow = centredBox (juce::FlexBox::Direction::row);

    if (! isDownloading)
    {
        buttonRow.items.add (fixedItem (updateButton, buttonWidth, rowHeight));
        buttonRow.items.add (fixedItem (buttonGap, rowHeight));
    }

    buttonRow.items.add (fixedItem (cancelButton, buttonWidth, rowHeight));

    toggleRow = centredBox (juce::FlexBox::Direction::row);
    const auto toggleText = toggleLabel.getText();
    // The measured width is rounded up and given 10 to spare: 131.2 becomes 132, then 142.
    const auto toggleTextWidth = std::ceil (toggleLabel.getFont().getStringWidthFloat (toggleText)) + 10.0f;
    toggleRow.items.add (fixedItem (toggle, rowHeight, rowHeight));
    toggleRow.items.add (fixedItem (toggleLabel, toggleTextWidth, rowHeight));

    mainColumn = centredBox (juce::FlexBox::Direction::column);
    mainColumn.items.add (fixedItem (titleLabel, width, labelHeight));
    mainColumn.items.add (fixedItem (spacerWidth, space));

    if (isDownloading)
        mainColumn.items.add (fixedItem (progressBar, width * progressWidthShare, labelHeight));
    else
        mainColumn.items.add (fixedItem (infoLabel, width, labelHeight));

    mainColumn.items.add (fixedItem (spacerWidth, space));
    mainColumn.items.add (fixedItem (buttonRow, width, rowHeight));
    mainColumn.items.add (fixedItem (spacerWidth, gapAboveToggle));

    if (state == available)
        mainColumn.items.add (fixedItem (toggleRow, width, rowHeight));

    mainColumn.performLayout (getLocalBounds());
}

// Takes the last path segment without the query, decodes it and then strips characters a file name
// may not hold: files/App%201.2.deb gives "App 1.2.deb". Decoding comes before stripping, so an
// escaped slash is removed too, and a%2Fb.deb gives "ab.deb" rather than a path.
juce::String UpdaterView::proposeFileName (const juce::URL& installerUrl)
{
    const auto lastSegment = installerUrl.getSubPath (false).fromLastOccurrenceOf ("/", false, false);
    const auto name = juce::File::createLegalFileName (juce::URL::removeEscapeChars (lastSegment)).trim();

    // A path ending in a slash leaves an empty name, and one or two dots would name a folder.
    if (name.isEmpty() || name == "." || name == "..")
        return fallbackFileName;

    // A hidden name could be one of the user's own dotfiles in the chosen folder, and the chooser's
    // generic overwrite question would not tell them which file they are about to replace.
    if (name.startsWithChar ('.'))
        return juce::String (fallbackFileName) + name;

    return name;
}

void UpdaterView::updateClicked()
{
    if (state == available)
    {
        // The state changes before the chooser opens. That hides the Update button, so a second
        // click can't open another chooser.
        setState (downloading);
        startDownload();
    }
    else if (state == downloaded)
    {
        revealAndQuit();
    }
}

void UpdaterView::startDownload()
{
    const auto proposed = juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
                              .getChildFile (proposeFileName (offered.getUrl()));

    // Kept as a member because launchAsync returns at once and the chooser must live until it is
    // answered.
    chooser =
        std::make_unique<juce::FileChooser> (juce::translate ("Download Update"), proposed, juce::String());

    const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                       juce::FileBrowserComponent::warnAboutOverwriting;

    // The answer comes back on a later message, so that the chooser can be let go when it arrives.
    chooser->launchAsync (
        chooserFlags,
        [safeThis = juce::Component::SafePointer<UpdaterView> (this)] (const juce::FileChooser& finished)
        {
            juce::MessageManager::callAsync (
                [safeThis, chosen = finished.getResult()]
                {
                    if (safeThis != nullptr)
                        safeThis->chooserClosed (chosen);
                });
        });
}

void UpdaterView::chooserClosed (const juce::File& chosen)
{
    chooser.reset();

    // Cancel may have returned the view to available while this answer was still queued; the
    // answer is then dropped.
    if (state != downloading)
        return;

    if (chosen == juce::File())
    {
        setState (available);
        return;
    }

    // The user's earlier file under this name stays until the new one has been checked.
    targetFile = chosen;
    progress = 0.0;

    // Constructing the thread also starts it, so targetFile must be set before this.
    if (downloadThread == nullptr)
        downloadThread = std::make_unique<updater::DownloadUpdateThread> (targetFile, feedUrl, offered);

    startTimer (progressIntervalMs);
}

void UpdaterView::timerCallback()
{
    progress = downloadThread != nullptr ? downloadThread->getProgress() : 0.0;

    if (downloadThread == nullptr)
        return;

    const auto outcome = downloadThread->getOutcome();

    if (outcome == Outcome::running)
        return;

    // The outcome was copied first because this destroys the thread. The wait is short here, as
    // recording the outcome is the last thing run() does.
    stopDownload();

    if (outcome == Outcome::complete)
    {
        progress = 1.0;
        setState (downloaded);
    }
    else
    {
        setState (available);
        downloadFailed (outcome);
    }
}

// Serves both a finished download and one being aborted. Deleting the thread makes the caller wait
// for it to stop, up to stopTimeoutMs; with no thread there is nothing to wait for.
void UpdaterView::stopDownload()
{
    stopTimer();
    downloadThread.reset();
}

void UpdaterView::downloadFailed (Outcome outcome)
{
    if (auto* displayer = MessageDisplayer::getInstance())
        messageId = displayer->showMessage (messageId, juce::translate ("Update checker"),
                                            juce::translate ("The update could not be downloaded"),
                                            juce::translate (failureDetail (outcome)), nullptr, "OK", false,
                                            juce::translate ("Cancel"));
}

void UpdaterView::cancelClicked()
{
    if (state == available)
    {
        settings::SharedSettings holder;
        // Stores the opposite of the toggle: switched on writes false. Only this branch stores the
        // choice; clicking Update does not.
        holder->getUserSettings()->setValue (settings_keys::updateCheckAtLaunchApp,
                                             ! toggle.getToggleState());
        closeDialog();
    }
    else if (state == downloading)
    {
        // Either the chooser is still open with no thread started, or the transfer is running;
        // both cases are ended here.
        chooser.reset();
        stopDownload();
        progress = 0.0;
        setState (available);
    }
    else
    {
        closeDialog();
    }
}

void UpdaterView::revealAndQuit()
{
    // The folder opens in the file manager; the installer itself is never started from here.
    platform::Launcher::get().open (targetFile.getParentDirectory().getFullPathName());

    // This asks the application to quit, and the application decides how to answer. The dialog
    // closes in either case.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();

    closeDialog();
}

// Only ends the modal state. DialogUpdater's completion deletes the view on a later message, so
// the view outlives its own click handler. Outside a dialog window nothing happens.
void UpdaterView::closeDialog()
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

} // namespace UI
