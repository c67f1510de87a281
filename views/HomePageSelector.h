#pragma once

#include "foundation/commands/CommandManagerTarget.h"

#include <atomic>
#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** Which home page address the central frame shows.

    One instance per process, made on first use and deleted at shutdown. It
    owns the "Testing", "Insiders" and "Prod" commands, which change nothing:
    the selection stays Prod, and every index resolves to the build's one
    home page address. Message thread only.
*/
class HomePageSelector final : public command_manager::CommandManagerTarget, public juce::DeletedAtShutdown
{
public:
    /** Index of the production home page, the one always selected. */
    static constexpr int prodHomePage = 2;

    /** A test build takes its home page from this environment variable when it is set. */
    static constexpr const char* testHomePageVariable = "KZ_TEST_HOME_PAGE";

    ~HomePageSelector() override;

    // getInstance() makes the instance on first call; from inside its own construction it gives nullptr.
    JUCE_DECLARE_SINGLETON (HomePageSelector, false)

    /** Sets the address of the selected home page; leaves it unchanged when the index names none. */
    void getHomePageUrl (juce::String& address) const;

    /** The address of a home page index, empty outside 0 to 2. */
    static juce::String getAddressOf (int homePageIndex);

    int getSelectedHomePage() const noexcept { return selectedHomePage; }

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

private:
    HomePageSelector();

    int selectedHomePage = prodHomePage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HomePageSelector)
};

} // namespace UI
