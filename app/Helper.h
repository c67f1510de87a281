#pragma once

#include "app/updater/UpdateChecker.h"
#include "foundation/commands/CommandManagerTarget.h"
#include "ui/AboutDialog.h"

#include <memory>

namespace UI
{

/** The owner of the Help commands: help tips, the issue report mail, the help
    entry, the about box and the update check. An invisible component made by the
    main component; it owns the update checker and starts the check at launch. */
class Helper : public juce::Component, public command_manager::CommandManagerTarget
{
public:
    /** Turns help tips on when the settings ask for it, joins the command chain and starts the
        silent update check when the settings ask for it. */
    Helper();
    ~Helper() override;

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    /** Opens a new mail to the feedback address in the user's mail program. */
    void reportIssue();

    /** Shows the about box, unless it is already open. */
    void showAboutDialog();

    /** Switches help tips on or off. */
    void setTooltipsEnabled();

    /** Starts an update check; a silent one shows only a newer version. */
    void checkForUpdates (bool silent);

    bool areTooltipsEnabled() const noexcept { return tooltipWindow != nullptr; }
    juce::DialogWindow* getAboutWindow() const noexcept { return aboutWindow.getComponent(); }
    AboutDialog* getAboutContent() const noexcept { return aboutContent.get(); }
    updater::UpdateChecker& getUpdateChecker() noexcept { return *updateChecker; }

private:
    juce::Component::SafePointer<juce::DialogWindow> aboutWindow;
    std::unique_ptr<AboutDialog> aboutContent;
    std::unique_ptr<juce::SharedResourcePointer<juce::TooltipWindow>> tooltipWindow;
    std::unique_ptr<updater::UpdateChecker> updateChecker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Helper)
};

} // namespace UI
