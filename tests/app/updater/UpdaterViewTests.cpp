/*
 * Checks the update view's texts and states, and the dialog that holds the view and runs the
 * download. A view goes from available to downloading as soon as "Update" is clicked, while the
 * file chooser is still open, and then to downloaded, or back to available after a cancel, a
 * failure or a closed chooser. Tests of texts build a bare UpdaterView, while those of downloads
 * go through startDownload() and the dialog. Clicks and download results arrive as messages, so
 * the tests pump before they check.
 */
#include "app/updater/DialogUpdater.h"
#include "foundation/settings/SettingsKeys.h"
#include "support/EnumPrinters.h"
#include "support/RecordingLauncher.h"
#include "support/app/updater/UpdaterTestSupport.h"
#include "support/ui/TextRoom.h"
#include "ui/LookAndFeelKovraStems.h"
#include "ui/languages/LanguageManager.h"

namespace
{
using test_support::generatedBytes;
using test_support::pumpMessagesUntil;
using test_support::sha256Of;
using UI::UpdaterView;

constexpr size_t installerSize = 1024 * 1024;

class UpdaterViewTest : public test_support::UpdaterFixture
{
protected:
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        // Removes a stored choice, so the toggle's starting state is the one for a user who never
        // decided.
        userSettings().removeValue (settings_keys::updateCheckAtLaunchApp);
        // The default is a complete installer; a test that needs a failure or a stall sets another
        // reply for the same path before it starts the download.
        standIn.setReply ("GET", "/kovra-zader-4.2.tar.gz",
                          "{\"body_bytes\": " + juce::String ((juce::int64)installerSize) + "}");
    }

    juce::PropertiesFile& userSettings() { return *settingsHolder->getUserSettings(); }

    updater::VersionInfo offer() const
    {
        return updater::VersionInfo::parse ("4.2", address ("/kovra-zader-4.2.tar.gz"),
                                            sha256Of (generatedBytes (installerSize)));
    }

    /** Opens the dialog, clicks "Update" and answers the save chooser with the file. */
    UpdaterView& startDownload (const juce::File& target)
    {
        dialog.show (juce::URL (address ("/feed.xml")), offer());
        auto& view = *dialog.getView();
        view.getUpdateButton().triggerClick();
        // triggerClick() only posts the click, so the state changes once messages are pumped.
        pumpMessagesUntil ([&] { return view.getState() == UpdaterView::downloading; });
        EXPECT_NE (view.getChooser(), nullptr) << "the user chooses where to save";
        // Called directly in place of the native chooser's callback. The returned reference is
        // good only while the dialog keeps this view: closing the dialog ends it.
        view.chooserClosed (target);
        return view;
    }

    UI::DialogUpdater dialog;
};

TEST_F (UpdaterViewTest, OfferShowsBothVersionsAndTheToggleStartsTicked)
{
    UpdaterView view (juce::URL(), offer());

    EXPECT_EQ (view.getState(), UpdaterView::available);
    EXPECT_EQ (view.getTitleLabel().getText(), "Version 4.2 is available");
    EXPECT_EQ (view.getInfoLabel().getText(), "You are running 4.1.");
    EXPECT_EQ (view.getToggleLabel().getText(), "Do not ask me again");
    EXPECT_TRUE (view.getToggle().getToggleState()) << "no stored choice reads as false here";
    EXPECT_EQ (view.getUpdateButton().getButtonText(), "Update");
    EXPECT_EQ (view.getCancelButton().getButtonText(), "Cancel");
    EXPECT_FALSE (view.getProgressBar().isVisible());
}

TEST_F (UpdaterViewTest, CancelOnTheOfferStoresTheToggleAndCloses)
{
    for (const auto ticked : {true, false})
    {
        dialog.show (juce::URL(), offer());
        auto& view = *dialog.getView();
        // Sent without notification, so the choice has to be stored by the Cancel click and not by
        // the change of the toggle.
        view.getToggle().setToggleState (ticked, juce::dontSendNotification);
        view.getCancelButton().triggerClick();

        ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog.getWindow() == nullptr; }));
        EXPECT_EQ (dialog.getView(), nullptr);
        // The default passed is the opposite of what is expected, so a value that was never stored
        // fails: with the toggle ticked, false is expected and a missing entry would read as true.
        EXPECT_EQ (userSettings().getBoolValue (settings_keys::updateCheckAtLaunchApp, ticked), ! ticked);
    }
}

TEST_F (UpdaterViewTest, ProposedFileNameIsALegalNameFromThePath)
{
    // The name is the last path segment, decoded, without query or fragment and without characters
    // illegal in a file name. A name that would begin with a dot gets "kovra-zader-update" in
    // front, which also stands alone when nothing usable remains. Thus "..%2F..%2Fsecret" decodes
    // to "../../secret", loses its slashes to become "....secret", and ends as
    // "kovra-zader-update....secret", which can neither leave the folder nor be a hidden file.
    const std::pair<const char*, const char*> cases[] = {
        {"https://h.invalid/dl/kovra-zader-4.2.tar.gz?token=1#x", "kovra-zader-4.2.tar.gz"},
        {"https://h.invalid/dl/", "kovra-zader-update"},
        {"https://h.invalid", "kovra-zader-update"},
        {"https://h.invalid/dl/..", "kovra-zader-update"},
        {"https://h.invalid/dl/%2E", "kovra-zader-update"},
        {"https://h.invalid/dl/..%2F..%2Fsecret", "kovra-zader-update....secret"},
        {"https://h.invalid/dl/.bashrc", "kovra-zader-update.bashrc"},
        {"https://h.invalid/dl/%2Eprofile?x=1", "kovra-zader-update.profile"},
        {"https://h.invalid/dl/%20.ssh", "kovra-zader-update.ssh"},
        {"https://h.invalid/dl/a%3Ab%7Cc.bin", "abc.bin"},
        {"https://h.invalid/dl/kovra%20zader.bin", "kovra zader.bin"},
    };

    for (const auto& [url, expected] : cases)
        EXPECT_EQ (UpdaterView::proposeFileName (juce::URL (url)), expected) << url;
}

TEST_F (UpdaterViewTest, DownloadEndsInTheDownloadedStateAndUpdateNowRevealsTheFolder)
{
    // Records the addresses to be opened instead of opening them, so the folder can be checked
    // without a file manager starting.
    test_support::ScopedRecordingLauncher launcher;
    const auto target = folder.getChildFile ("kovra-zader-4.2.tar.gz");
    auto& view = startDownload (target);

    EXPECT_EQ (view.getTitleLabel().getText(), "Downloading");
    EXPECT_TRUE (view.getProgressBar().isVisible());
    EXPECT_FALSE (view.getUpdateButton().isVisible());
    EXPECT_TRUE (dialog.isDownloadRunning());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return view.getState() == UpdaterView::downloaded; }));
    EXPECT_EQ (view.getTitleLabel().getText(), "Successfully downloaded the installer for the new version");
    EXPECT_EQ (view.getInfoLabel().getText(), "(Updating now will quit the program)");
    EXPECT_EQ (view.getUpdateButton().getButtonText(), "Update now");
    EXPECT_EQ (view.getCancelButton().getButtonText(), "Later");
    EXPECT_FALSE (dialog.isDownloadRunning());
    EXPECT_EQ (target.getSize(), (juce::int64)installerSize);

    view.getUpdateButton().triggerClick();
    // The view goes with the window, so it must not be used after this point.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog.getWindow() == nullptr; }));
    EXPECT_EQ (launcher.addresses(), juce::StringArray (folder.getFullPathName()))
        << "the folder is shown; the installer is never started";
    EXPECT_FALSE (test_support::isExecutable (target));
}

TEST_F (UpdaterViewTest, FailedDownloadReturnsToTheOfferWithAMessage)
{
    standIn.setReply ("GET", "/kovra-zader-4.2.tar.gz", "{\"status\": 404}");
    const auto target = folder.getChildFile ("kovra-zader-4.2.tar.gz");
    auto& view = startDownload (target);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return view.getState() == UpdaterView::available; }));
    EXPECT_FALSE (dialog.isDownloadRunning());
    EXPECT_EQ (view.getTitleLabel().getText(), "Version 4.2 is available");
    // The message is awaited separately, since the view may be back on the offer before it is
    // shown.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return openMessages() == 1; }));
    EXPECT_EQ (messageUnder (0), "The update could not be downloaded");
    EXPECT_FALSE (target.exists());
}

TEST_F (UpdaterViewTest, CancelAndClosingStopTheDownloadAndLeaveNoFile)
{
    // Sends 1000 bytes and then stalls for 20 seconds, so the download is still under way when it
    // is cancelled and when the dialog is closed.
    standIn.setReply ("GET", "/kovra-zader-4.2.tar.gz",
                      "{\"body_bytes\": " + juce::String ((juce::int64)installerSize) +
                          ", \"stall_after\": 1000, \"stall_ms\": 20000}");
    const auto target = folder.getChildFile ("kovra-zader-4.2.tar.gz");

    auto& view = startDownload (target);
    ASSERT_TRUE (dialog.isDownloadRunning());
    // During a download this button returns to the offer; on the offer the same button closes the
    // dialog.
    view.getCancelButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view.getState() == UpdaterView::available; }))
        << "the offer is shown again";
    EXPECT_FALSE (dialog.isDownloadRunning());
    EXPECT_NE (dialog.getWindow(), nullptr) << "the dialog stays open";

    startDownload (target);
    ASSERT_TRUE (dialog.isDownloadRunning());
    // Ends the dialog while its second download is running, without going through Cancel.
    dialog.getWindow()->exitModalState (0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog.getView() == nullptr; }));

    // Counts all files in the folder, so both a partial target and a leftover part file would be
    // found.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (openMessages(), 0) << "closing is no failure";
}

TEST_F (UpdaterViewTest, CancelledChooserShowsTheOfferAgain)
{
    dialog.show (juce::URL(), offer());
    auto& view = *dialog.getView();
    view.getUpdateButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view.getState() == UpdaterView::downloading; }));
    // An empty File is what a chooser gives when nothing was picked. The return to the offer
    // happens within this call, so no pumping is needed.
    view.chooserClosed (juce::File());

    EXPECT_EQ (view.getState(), UpdaterView::available);
    EXPECT_FALSE (dialog.isDownloadRunning());
}

} // namespace

// The update dialog's texts, in each of its states, are drawn whole at their size in every language.
TEST_F (UpdaterViewTest, EveryTextHasRoomInEveryLanguageAndState)
{
    UI::LookAndFeelKovraStems lookAndFeel;
    // Set before a view is made, because the views take their fonts and measures from the default
    // look and feel.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    for (const auto language : {1000, 1001, 1003})
    {
        SCOPED_TRACE (language);
        ASSERT_TRUE (LanguageManager().applyLanguage (language));
        // Drops typefaces cached earlier, so that the text is measured with those resolved for the
        // current look and language.
        juce::Typeface::clearTypefaceCache();

        for (const auto state : {UpdaterView::available, UpdaterView::downloaded})
        {
            SCOPED_TRACE (state);
            UpdaterView view (juce::URL(), offer());
            // Sets the state directly, so the texts of a finished download can be measured without
            // one.
            view.setState (state);
            // Comparing the joined list with an empty text makes a failure print the texts that do
            // not fit.
            EXPECT_EQ (test_support::textsWithoutRoom (view).joinIntoString ("; "), "");
        }
    }

    // Both settings are global. The look and feel is a local object, so the default must stop
    // pointing to it before it is destroyed, and later tests expect the untranslated texts.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
