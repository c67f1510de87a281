/*
 * Drives UI::Helper as a command target: tests ask it for command info, invoke it as a menu would,
 * then look at its windows, its update checker and the stored settings. The fixture readies the
 * settings and a local update feed first, because constructing a helper can already start an
 * update check. Each test therefore writes its settings and feed before it builds a helper.
 * Analytics event names collect in one list that tests compare in order, and results that arrive
 * later are awaited by pumping messages.
 */
#include "app/Helper.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "support/RecordingLauncher.h"
#include "support/TestEnvironment.h"
#include "support/app/updater/UpdaterTestSupport.h"

#include <BuildConfig.h>
#include <gtest/gtest.h>
#include <juce_analytics/juce_analytics.h>

namespace
{

// The analytics singleton takes ownership of the destination, which writes into the list held
// here. The destructor body runs before members are destroyed, so the destination is gone before
// its reference to the list could dangle. It clears every registered destination, not just this
// one.
struct RecordedEventNames
{
    struct Destination final : juce::AnalyticsDestination
    {
        explicit Destination (juce::StringArray& n) : names (n) {}
        void logEvent (const AnalyticsEvent& e) override { names.add (e.name); }
        juce::StringArray& names;
    };

    RecordedEventNames() { juce::Analytics::getInstance()->addDestination (new Destination (names)); }
    ~RecordedEventNames() { juce::Analytics::getInstance()->getDestinations().clear(); }

    juce::StringArray names;
};

class HelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings::setUpStorage (*holder);
        // With the key removed, a helper falls back to its default instead of a value left by an
        // earlier test.
        holder->getUserSettings()->removeValue (settings_keys::tooltipsEnabled);

        // Every check reads the local stand-in's feed.
        ASSERT_TRUE (standIn.isRunning()) << standIn.getStartError();
        // Must happen before any helper exists, since its check at launch would otherwise read
        // another feed.
        updater::UpdateChecker::overrideReleaseFeedUrl (juce::URL (standIn.getBaseUrl() + "/feed.xml"));
    }

    void TearDown() override
    {
        // The override is static and would outlast this fixture, so it is replaced here for the
        // next test.
        updater::UpdateChecker::overrideReleaseFeedUrl (juce::URL());
        UI::MessageDisplayer::deleteInstance();
    }

    // Offers the given version together with an archive whose checksum is taken over 1000
    // generated bytes, the same length the route announces. The archive reply stalls for 20000 ms
    // after 10 bytes, which keeps a download in flight long enough to be cancelled. Calling it
    // again swaps the offered version.
    void serveFeed (const juce::String& version)
    {
        const auto feed =
            test_support::feedXml (version, standIn.getBaseUrl() + "/kovra-zader.tar.gz",
                                   test_support::sha256Of (test_support::generatedBytes (1000)));
        // JSON::toString turns the XML into a quoted, escaped literal, so quotes inside the feed
        // cannot end the string early.
        standIn.setRoutes ("[{\"method\": \"GET\", \"path\": \"/feed.xml\", \"replies\": [{\"body\": " +
                           juce::JSON::toString (feed) +
                           "}]}, {\"method\": \"GET\", \"path\": \"/kovra-zader.tar.gz\", \"replies\": "
                           "[{\"body_bytes\": 1000, \"stall_after\": 10, \"stall_ms\": 20000}]}]");
    }

    // Asks afresh on each call. A new info has no flags set, so the command counts as active
    // unless the helper disables it.
    static bool checkActive (UI::Helper& helper)
    {
        juce::ApplicationCommandInfo info (CommandIDs::checkForUpdates);
        helper.getCommandInfo (CommandIDs::checkForUpdates, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    // Calls perform directly, without the command manager, so a greyed-out state is not consulted
    // on the way. The result is false for a command the helper does not handle.
    bool invoke (UI::Helper& helper, juce::CommandID id)
    {
        juce::ApplicationCommandTarget::InvocationInfo info (id);
        info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
        return helper.perform (info);
    }

    static bool tipsTicked (UI::Helper& helper)
    {
        juce::ApplicationCommandInfo info (CommandIDs::showHelpTips);
        helper.getCommandInfo (CommandIDs::showHelpTips, info);
        return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
    }

    settings::SharedSettings holder;
    // Holding the shared manager keeps one instance alive for the whole test, even between two
    // helpers.
    juce::SharedResourcePointer<juce::ApplicationCommandManager> commandManager;
    RecordedEventNames events;
    test_support::StandIn standIn;
};

TEST_F (HelperTest, OwnsTheHelpCommandsWithTheirTexts)
{
    UI::Helper helper;
    juce::Array<juce::CommandID> ids;
    helper.getAllCommands (ids);
    // Array comparison includes the order, so moving a command in the helper's list fails here.
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({CommandIDs::showHelpTips, CommandIDs::reportIssue,
                                                   CommandIDs::showHelp, CommandIDs::showAbout,
                                                   CommandIDs::checkForUpdates}));

    const std::tuple<juce::CommandID, const char*, const char*> texts[] = {
        {CommandIDs::showHelpTips, "Show Help Tips", "Help"},
        {CommandIDs::reportIssue, "Report an issue...", "Help"},
        {CommandIDs::showHelp, "KOVRA ZADER Help", "Help"},
        {CommandIDs::showAbout, "About KOVRA ZADER", "Help"},
        {CommandIDs::checkForUpdates, "Check for updates...", "File"}};

    for (const auto& [id, text, category] : texts)
    {
        juce::ApplicationCommandInfo info (id);
        helper.getCommandInfo (id, info);
        EXPECT_EQ (info.shortName, text);
        EXPECT_EQ (info.categoryName, category);
    }

    EXPECT_TRUE (helper.isRegistered());
    // In JUCE a false result lets the command go on to the next target, so claiming a foreign
    // command would swallow it.
    EXPECT_FALSE (invoke (helper, CommandIDs::exportAudio)) << "not a help command";
}

TEST_F (HelperTest, HelpTipsFollowTheSettingAndTheCommand)
{
    {
        UI::Helper helper;
        EXPECT_TRUE (helper.areTooltipsEnabled()) << "on with a fresh settings file";
        EXPECT_TRUE (tipsTicked (helper));

        EXPECT_TRUE (invoke (helper, CommandIDs::showHelpTips));
        EXPECT_FALSE (helper.areTooltipsEnabled());
        EXPECT_FALSE (tipsTicked (helper));
        // The fallback is the opposite of the expected value, here and in the check for true
        // below, so a key that was never written fails the test.
        EXPECT_FALSE (holder->getUserSettings()->getBoolValue (settings_keys::tooltipsEnabled, true));

        invoke (helper, CommandIDs::showHelpTips);
        EXPECT_TRUE (helper.areTooltipsEnabled());
        EXPECT_TRUE (holder->getUserSettings()->getBoolValue (settings_keys::tooltipsEnabled, false));
        EXPECT_EQ (events.names, juce::StringArray ("menu_tooltip_helper", "menu_tooltip_helper"));
    }

    // The first helper is gone by now, so the new one can only learn the state from the stored
    // setting.
    holder->getUserSettings()->setValue (settings_keys::tooltipsEnabled, false);
    UI::Helper helper;
    EXPECT_FALSE (helper.areTooltipsEnabled());
}

TEST_F (HelperTest, ReportMailAndHelpEntry)
{
    // Collects the launched addresses, so the test can compare the mail link.
    test_support::ScopedRecordingLauncher launcher;
    UI::Helper helper;

    EXPECT_TRUE (invoke (helper, CommandIDs::reportIssue));
    EXPECT_EQ (launcher.addresses(),
               juce::StringArray ("mailto:" + juce::String (build_config::feedbackMail)));

    EXPECT_TRUE (invoke (helper, CommandIDs::showHelp));
    EXPECT_EQ (launcher.addresses().size(), 1) << "the help entry opens nothing";
    EXPECT_EQ (events.names, juce::StringArray ("menu_report_issue", "menu_help"));
}

TEST_F (HelperTest, AboutOpensOneWindowAtATime)
{
    UI::Helper helper;
    EXPECT_TRUE (invoke (helper, CommandIDs::showAbout));

    auto* window = helper.getAboutWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "About KOVRA ZADER");
    auto* content = helper.getAboutContent();
    ASSERT_NE (content, nullptr);

    // A repeated command keeps the same window and content pointers, yet still records its event.
    invoke (helper, CommandIDs::showAbout);
    EXPECT_EQ (helper.getAboutWindow(), window) << "no second window";
    EXPECT_EQ (helper.getAboutContent(), content) << "no new content";
    EXPECT_EQ (events.names, juce::StringArray ("menu_about", "menu_about"));

    // Closing finishes through the message loop, so the helper must be polled. The old window
    // pointer is not used after this.
    window->exitModalState (0);
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return helper.getAboutWindow() == nullptr; }));

    invoke (helper, CommandIDs::showAbout);
    // Compared with null rather than the old pointer, because a new window may reuse the same
    // address.
    EXPECT_NE (helper.getAboutWindow(), nullptr) << "opens again once closed";
}

TEST_F (HelperTest, CheckAtLaunchFollowsTheSettingAndOpensTheOffer)
{
    serveFeed ("4.2");
    holder->getUserSettings()->setValue (settings_keys::updateCheckAtLaunchApp, false);

    {
        UI::Helper helper;
        EXPECT_FALSE (helper.getUpdateChecker().isCheckRunning())
            << "switched off by \"Do not ask me again\"";
    }

    // A missing key means the check at launch is on, unlike the stored false above.
    holder->getUserSettings()->removeValue (settings_keys::updateCheckAtLaunchApp);
    UI::Helper helper;
    auto& dialog = helper.getUpdateChecker().getDialog();
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return dialog.getWindow() != nullptr; }))
        << "a fresh settings file checks at launch";
    EXPECT_TRUE (events.names.isEmpty()) << "the check at launch is no command";
}

TEST_F (HelperTest, CheckForUpdatesReportsAndIsGreyedOutWhileADownloadRuns)
{
    serveFeed ("4.1");
    // Without a check at launch, the message and dialog below can only come from the invoked
    // commands.
    holder->getUserSettings()->setValue (settings_keys::updateCheckAtLaunchApp, false);
    UI::Helper helper;
    auto& checker = helper.getUpdateChecker();

    EXPECT_TRUE (invoke (helper, CommandIDs::checkForUpdates));
    EXPECT_EQ (events.names, juce::StringArray ("menu_check_for_update"));
    // A negative id means no message is showing yet. Feed version 4.1 ends in a message, while 4.2
    // below opens the dialog.
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return checker.getMessageId() >= 0; }));
    EXPECT_TRUE (checkActive (helper));

    serveFeed ("4.2");
    invoke (helper, CommandIDs::checkForUpdates);
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return checker.getDialog().getView() != nullptr; }));

    auto& view = *checker.getDialog().getView();
    // triggerClick is asynchronous in JUCE, so the state is awaited before going on.
    view.getUpdateButton().triggerClick();
    ASSERT_TRUE (
        test_support::pumpMessagesUntil ([&] { return view.getState() == UI::UpdaterView::downloading; }));
    const auto target = test_support::getTemporaryHome().getChildFile ("kovra-zader.tar.gz");
    // Passes the target straight to the view, in place of a choice made in a file chooser.
    view.chooserClosed (target);

    // The stalled archive keeps the download unfinished here. Cancelling must enable the command
    // again and leave no partial file at the target.
    EXPECT_FALSE (checkActive (helper));
    view.getCancelButton().triggerClick();
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return checkActive (helper); }));
    EXPECT_FALSE (target.exists());
}

} // namespace
