#pragma once

#include <juce_core/juce_core.h>

namespace auth
{

/** A place outside the settings folder that may keep the token key.

    The desktop's Secret Service in the program (DesktopKeyring); tests put a
    double in its place (API::ServiceBehaviour::getKeyring). Either call may block for
    its whole time-out, so neither belongs on the message thread.
*/
class Keyring
{
public:
    virtual ~Keyring() = default;

    /** False when the keyring did not answer; otherwise true, with the stored key (empty when none). */
    virtual bool lookUp (juce::MemoryBlock& key) = 0;

    /** True when the key is now kept there. */
    virtual bool store (const juce::MemoryBlock& key) = 0;
};

} // namespace auth
