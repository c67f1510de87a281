#pragma once

#include "service/auth/Keyring.h"

#include <atomic>
#include <juce_events/juce_events.h>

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

} // namespace auth_test
