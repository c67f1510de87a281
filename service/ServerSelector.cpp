#include "service/ServerSelector.h"

#include "BuildConfig.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/settings/SettingsKeys.h"
#include "service/SeparationRequest.h"

#include <juce_data_structures/juce_data_structures.h>
#include <mutex>

namespace API
{

namespace
{
const char* const storageVersionPath = "/v2";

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

juce::CriticalSection& creationLock()
{
    static juce::CriticalSection lock;
    return lock;
}

bool constructing = false;

struct Addresses
{
    std::mutex lock;
    juce::String storageBase = juce::String (build_config::storageUrl) + storageVersionPath;
    juce::String apiBase = build_config::servicesUrl;
};

Addresses& addresses()
{
    static Addresses shared;
    return shared;
}
} // namespace

std::atomic<ServerSelector*> ServerSelector::instance{nullptr};

ServerSelector::ServerSelector()
{
    registerTarget (*this);
}

ServerSelector::~ServerSelector()
{
    unregisterTarget();

    auto* self = this;
    instance.compare_exchange_strong (self, nullptr);
}

ServerSelector* ServerSelector::getInstance()
{
    if (auto* existing = instance.load())
        return existing;

    const juce::ScopedLock lock (creationLock());

    if (auto* existing = instance.load())
        return existing;

    if (constructing)
        return nullptr;

    constructing = true;
    auto* made = new ServerSelector();
    constructing = false;

    instance = made;
    return made;
}

void ServerSelector::getServerUrls (juce::String& storageBase, juce::String& apiBase)
{
    // Worker threads ask for the addresses too; they must not build the
    // instance, whose commands belong to the message thread. The addresses do
    // not depend on it: every server type has the same pair.
    const auto* selector = instance.load();
    const auto serverType = selector != nullptr ? selector->type : prodServerType;

    if (serverType < 0 || serverType > 6)
        return;

    auto& shared = addresses();
    std::lock_guard<std::mutex> guard (shared.lock);
    storageBase = shared.storageBase;
    apiBase = shared.apiBase;
}

void ServerSelector::overrideServerUrls (const juce::String& storageBase, const juce::String& apiBase)
{
    auto& shared = addresses();
    std::lock_guard<std::mutex> guard (shared.lock);
    shared.storageBase = storageBase;
    shared.apiBase = apiBase;
}

int ServerSelector::getSeparationMethod()
{
    juce::SharedResourcePointer<juce::ApplicationProperties> settings;

    if (settings->getStorageParameters().applicationName.isEmpty())
        return separations::basicMethod;

    return settings->getUserSettings()->getIntValue (settings_keys::separationMethod.toString(),
                                                     separations::basicMethod);
}

void ServerSelector::setSeparationMethod (int method)
{
    juce::SharedResourcePointer<juce::ApplicationProperties> settings;

    if (settings->getStorageParameters().applicationName.isEmpty())
        return;

    auto* file = settings->getUserSettings();
    file->setValue (settings_keys::separationMethod.toString(), method);
    file->saveIfNeeded();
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
            info.setTicked (type == c.serverType);
        }
    }

    for (const auto& c : methodCommands)
    {
        if (c.id == id)
        {
            command_manager::fillCommandInfo (id, info);
            info.setTicked (getSeparationMethod() == c.method);
        }
    }
}

bool ServerSelector::perform (const InvocationInfo& info)
{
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
