#pragma once

#include "service/auth/Keyring.h"

#include <juce_core/juce_core.h>
#include <memory>

namespace auth
{

/** Keeps the key that seals the access token in the settings file.

    The key has one home for good: an owner-only key file (0600, in an
    owner-only 0700 folder beside the settings) once one was made, else the
    desktop keyring. A key file is made only when no keyring answered in
    time; from then on the file is the key, whatever the keyring says later,
    so a token sealed in one run opens in the next.

    The key is found once per run. Asking the keyring can take seconds, so the
    application starts the look-up on a worker thread at start; whoever needs
    the key before it ends waits for it.
*/
class TokenKeyStore
{
public:
    /** Starts finding the key on a worker thread, unless it is known or being found.
        Call once the settings are set up. */
    static void startLookUp();

    /** Waits for the look-up's worker, if one was started, to end. The program's end calls it, so
        that no worker outlives the framework. */
    static void waitForLookUp();

    /** The 32-byte key, made on first use; empty when no safe place could be found.
        Waits for a look-up under way, or looks the key up on the calling thread. */
    static juce::MemoryBlock getKey();

    /** Where the key file lives, beside the given settings file. */
    static juce::File getKeyFile (const juce::File& settingsFile);

    /** The key of that key file when it holds one; else the keyring's, made and stored there when
        it has none; else, when no keyring answered, the key of a new key file. */
    static juce::MemoryBlock findOrMakeKey (const juce::File& keyFile, Keyring& keyring);

    /** Forgets the key found so far, as a new run of the program would: the next look-up asks the
        keyring of the service behaviour in use again. For tests. */
    static void forgetKey();
};

} // namespace auth
