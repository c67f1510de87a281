/*
 * Carries out the Help commands and owns the objects behind them: the tooltip window, the about
 * box with its content, and the update checker. The command manager asks getCommandInfo() for
 * ticks and availability, which are read from those objects rather than from separate flags, and
 * then calls perform(). The settings decide at construction whether tips start on and whether a
 * silent update check runs.
 */
#include "app/Helper.h"

#include "foundation/analytics/Analytics.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/platform/Launcher.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"

#include <BuildConfig.h>

namespace UI
{

namespace
{
constexpr juce::CommandID helpCommands[] = {CommandIDs::showHelpTips, CommandIDs::reportIssue,
                                            CommandIDs::showHelp, CommandIDs::showAbout,
                                            CommandIDs::checkForUpdates};
} // namespace

Helper::Helper()
{
    settings::SharedSettings holder;

    // No tooltip window exists yet, so this one switch turns the tips on. A missing setting counts
    // as true.
    if (holder->getUserSettings()->getBoolValue (settings_keys::tooltipsEnabled, true))
        setTooltipsEnabled();

    // Must exist before the target is registered, because getCommandInfo() uses the checker
    // without a null test.
    updateChecker = std::make_unique<updater::UpdateChecker> (updater::UpdateChecker::getReleaseFeedUrl());
    registerTarget (*this);

    if (holder->getUserSettings()->getBoolValue (settings_keys::updateCheckAtLaunchApp, true))
        checkForUpdates (true);
}

Helper::~Helper()
{
    unregisterTarget();

    // The window shows content that it does not own, so it has to go before aboutContent is
    // released further down.
    if (auto* window = aboutWindow.getComponent())
    {
        window->exitModalState (0);
        delete window;
    }

    updateChecker.reset();
    tooltipWindow.reset();
    aboutContent.reset();
}

void Helper::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray (helpCommands, juce::numElementsInArray (helpCommands));
}

void Helper::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    command_manager::fillCommandInfo (commandID, result);

    if (commandID == CommandIDs::showHelpTips)
        result.setTicked (areTooltipsEnabled());
    else if (commandID == CommandIDs::checkForUpdates)
        result.setActive (! updateChecker->isDownloadRunning());
}

bool Helper::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case CommandIDs::showHelpTips:
        {
            // The switch comes before the store, so the saved value is the new state: with tips
            // showing, this command saves false.
            setTooltipsEnabled();
            settings::SharedSettings holder;
            holder->getUserSettings()->setValue (settings_keys::tooltipsEnabled, areTooltipsEnabled());
            analytics::logEvent (analytics_events::menuTooltipHelper);
            return true;
        }

        case CommandIDs::reportIssue:
            reportIssue();
            analytics::logEvent (analytics_events::menuReportIssue);
            return true;

        case CommandIDs::showHelp:
            analytics::logEvent (analytics_events::menuHelp);
            return true;

        case CommandIDs::showAbout:
            showAboutDialog();
            analytics::logEvent (analytics_events::menuAbout);
            return true;

        case CommandIDs::checkForUpdates:
            checkForUpdates (false);
            analytics::logEvent (analytics_events::menuCheckForUpdate);
            return true;

        default:
            return false;
    }
}

void Helper::reportIssue()
{
    platform::Launcher::get().open ("mailto:" + juce::String (build_config::feedbackMail));
}

void Helper::showAboutDialog()
{
    // The safe pointer turns null by itself once the window is deleted, so a closed box can be
    // opened again. The old content is replaced only then, when no window shows it any more.
    if (aboutWindow != nullptr)
        return;

    aboutContent = std::make_unique<AboutDialog>();
    aboutContent->setSize (AboutDialog::defaultWidth, AboutDialog::defaultHeight);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::translate ("About KOVRA ZADER");
    options.content.setNonOwned (aboutContent.get());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    aboutWindow = options.launchAsync();
}

void Helper::checkForUpdates (bool silent)
{
    updateChecker->checkForUpdates (silent);
}

void Helper::setTooltipsEnabled()
{
    // The existence of the pointer is the on/off state, so each call flips it and two calls in a
    // row cancel out.
    if (tooltipWindow != nullptr)
        tooltipWindow.reset();
    else
        tooltipWindow = std::make_unique<juce::SharedResourcePointer<juce::TooltipWindow>>();
}

} // namespace UI
