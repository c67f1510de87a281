/*
 * Decides which addresses and which request form the client uses, and offers both choices as
 * commands. Two tables tie command ids to values, and the command methods walk them, so an entry
 * added there is listed and ticked without further code. The method lives in the user settings and
 * not in the object, which lets the static accessors work without an instance; the server type is
 * a member that perform() leaves alone.
 */
#include "service/ServerSelector.h"

#include "foundation/commands/CommandIDs.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "service/SeparationRequest.h"
#include "service/ServiceBehaviour.h"

#include <juce_data_structures/juce_data_structures.h>

namespace API
{

namespace
{
struct ServerCommand
{
    CommandIDs id;
    int serverType;
};

// Every environment resolves to the same pair of build addresses.
const ServerCommand serverCommands[] = {
    {useTestingServers, 0}, {useInsidersServers, 1}, {useInsidersAServers, 2}, {useInsidersBServers, 3},
    {useProdServers, 4},    {useProdAServers, 5},    {useProdBServers, 6},
};

struct MethodCommand
{
    CommandIDs id;
    int method;
};

const MethodCommand methodCommands[] = {
    {algorithmBasic, separations::basicMethod},
    {algorithmAdvanced, separations::advancedMethod},
};
} // namespace

JUCE_IMPLEMENT_SINGLETON (ServerSelector)

ServerSelector::ServerSelector()
{
    JUCE_ASSERT_MESSAGE_THREAD
    registerTarget (*this);
}

ServerSelector::~ServerSelector()
{
    // The commands go first, while the object is still whole; after the next line
    // getInstanceWithoutCreating() gives nullptr again.
    unregisterTarget();
    clearSingletonInstance();
}

void ServerSelector::getServerUrls (juce::String& storageBase, juce::String& apiBase)
{
    // Worker threads ask for the addresses too; they must not build the
    // instance, whose commands belong to the message thread. The addresses do
    // not depend on it: every server type has the same pair.
    const auto* selector = getInstanceWithoutCreating();
    const auto serverType = selector != nullptr ? selector->type : prodServerType;

    // For a type outside 0 to 6 both output strings keep what the caller put in them.
    if (serverType < 0 || serverType > 6)
        return;

    const auto addresses = ServiceBehaviour::get()->getServerAddresses();
    storageBase = addresses.storageBase;
    apiBase = addresses.apiBase;
}

int ServerSelector::getSeparationMethod()
{
    settings::SharedSettings holder;
    const auto* file = settings::findUserSettings (*holder);

    if (file == nullptr)
        return separations::basicMethod;

    // The second argument is the answer for settings that do not hold the key yet.
    return file->getIntValue (settings_keys::separationMethod.toString(), separations::basicMethod);
}

void ServerSelector::setSeparationMethod (int method)
{
    settings::SharedSettings holder;

    // Without user settings the choice is not kept, and getSeparationMethod() goes on answering
    // Basic.
    if (auto* file = settings::findUserSettings (*holder))
    {
        file->setValue (settings_keys::separationMethod.toString(), method);
        file->saveIfNeeded();
    }
}

void ServerSelector::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& c : serverCommands)
        commands.add (c.id);

    for (const auto& c : methodCommands)
        commands.add (c.id);
}

void ServerSelector::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    for (const auto& c : serverCommands)
    {
        if (c.id == id)
        {
            command_manager::fillCommandInfo (id, info);
            // With the type at 4, useProdServers is the one server command that gets the tick.
            info.setTicked (type == c.serverType);
        }
    }

    for (const auto& c : methodCommands)
    {
        if (c.id == id)
        {
            command_manager::fillCommandInfo (id, info);
            // Read from the settings at each query, so the tick also follows a
            // setSeparationMethod() call that did not come through a command.
            info.setTicked (getSeparationMethod() == c.method);
        }
    }
}

bool ServerSelector::perform (const InvocationInfo& info)
{
    // Server commands count as handled but change nothing, as the type is fixed.
    for (const auto& c : serverCommands)
        if (c.id == info.commandID)
            return true;

    for (const auto& c : methodCommands)
    {
        if (c.id == info.commandID)
        {
            setSeparationMethod (c.method);
            return true;
        }
    }

    return false;
}

} // namespace API
