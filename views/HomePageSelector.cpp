/*
 * Resolves the selected home page index to an address and answers for three commands that show
 * which index is selected. One table pairs each command with its index, and listing, ticking and
 * performing all walk it. The constructor registers the object as a command target, and the
 * destructor undoes that before it clears the singleton pointer.
 */
#include "views/HomePageSelector.h"

#include "BuildConfig.h"
#include "foundation/commands/CommandIDs.h"

#include <cstdlib>

namespace UI
{

namespace
{
struct HomePageCommand
{
    CommandIDs id;
    int homePage;
};

const HomePageCommand homePageCommands[] = {
    {useTestingHomePage, 0}, {useInsidersHomePage, 1}, {useProdHomePage, HomePageSelector::prodHomePage}};
} // namespace

JUCE_IMPLEMENT_SINGLETON (HomePageSelector)

HomePageSelector::HomePageSelector()
{
    registerTarget (*this);
}

HomePageSelector::~HomePageSelector()
{
    unregisterTarget();
    clearSingletonInstance();
}

juce::String HomePageSelector::getAddressOf (int homePageIndex)
{
    if (homePageIndex < 0 || homePageIndex > prodHomePage)
        return {};

    // Tests and benchmarks point the program at a local page without a build of their own.
    if (build_config::testBuild)
        if (const auto* fixture = std::getenv (testHomePageVariable); fixture != nullptr && *fixture != 0)
            return juce::String::fromUTF8 (fixture);

    return build_config::homePageUrl;
}

void HomePageSelector::getHomePageUrl (juce::String& address) const
{
    // The caller's string is overwritten only by a non-empty address, so a default placed there
    // beforehand survives.
    if (const auto selected = getAddressOf (selectedHomePage); selected.isNotEmpty())
        address = selected;
}

void HomePageSelector::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& c : homePageCommands)
        commands.add (c.id);
}

void HomePageSelector::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    for (const auto& c : homePageCommands)
    {
        if (c.id == id)
        {
            command_manager::fillCommandInfo (id, info);
            // Only the command whose index equals the selection is ticked: with the selection at
            // 2, that is useProdHomePage.
            info.setTicked (selectedHomePage == c.homePage);
        }
    }
}

bool HomePageSelector::perform (const InvocationInfo& info)
{
    // The selection is fixed: the commands only answer for themselves.
    for (const auto& c : homePageCommands)
        if (c.id == info.commandID)
            return true;

    return false;
}

} // namespace UI
