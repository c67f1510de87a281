#pragma once

#include "service/auth/Keyring.h"

namespace auth
{

/** The desktop keyring (Secret Service, through libsecret), asked with a short time-out.

    Without a session bus there is no Secret Service to ask: it then never answers.
*/
class DesktopKeyring final : public Keyring
{
public:
    DesktopKeyring() = default;

    bool lookUp (juce::MemoryBlock& key) override;
    bool store (const juce::MemoryBlock& key) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopKeyring)
};

} // namespace auth
