#pragma once

#include "service/ServiceBehaviour.h"
#include "service/auth/Keyring.h"
#include "service/auth/TokenKeyStore.h"

#include <atomic>
#include <juce_events/juce_events.h>
#include <memory>

namespace auth_test
{

/** A keyring that answers or stays silent as the test says, and notes on which thread it was asked. */
struct ScriptedKeyring final : auth::Keyring
{
    bool lookUp (juce::MemoryBlock& key) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            askedOnMessageThread = true;

        ++lookUps;
        key = answers ? stored : juce::MemoryBlock();
        return answers;
    }

    bool store (const juce::MemoryBlock& key) override
    {
        if (! answers || refusesToStore)
            return false;

        stored = key;
        return true;
    }

    bool answers = true;
    bool refusesToStore = false;
    juce::MemoryBlock stored;
    std::atomic<int> lookUps{0};
    std::atomic<bool> askedOnMessageThread{false};
};

/** The program's behaviour with another keyring. */
struct KeyringBehaviour final : API::ServiceBehaviour
{
    explicit KeyringBehaviour (std::shared_ptr<auth::Keyring> keyringToUse)
        : keyring (std::move (keyringToUse))
    {
    }

    std::shared_ptr<auth::Keyring> getKeyring() const override { return keyring; }

    const std::shared_ptr<auth::Keyring> keyring;
};

/** Asks this keyring in place of the desktop's (nullptr: the desktop's again) and forgets the key
    found so far, as a new run of the program would. */
inline void useKeyring (std::shared_ptr<auth::Keyring> keyring)
{
    API::ServiceBehaviour::set (keyring != nullptr ? std::make_shared<KeyringBehaviour> (std::move (keyring))
                                                   : nullptr);
    auth::TokenKeyStore::forgetKey();
}

} // namespace auth_test
