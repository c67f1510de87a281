#pragma once

#include <juce_core/juce_core.h>

namespace auth
{

/** Keeps the key that seals the access token in the settings file.

    The key lives in the desktop keyring (Secret Service, through libsecret)
    when one answers within a short time; otherwise, or when a key file was
    made earlier, in an owner-only file (0600) inside an owner-only folder
    (0700) beside the settings. The key is read once per run and kept.
*/
class TokenKeyStore
{
public:
    /** The 32-byte key, made on first use; empty when no safe place could be found. */
    static juce::MemoryBlock getKey();

    /** Where the key file lives, beside the given settings file. */
    static juce::File getKeyFile (const juce::File& settingsFile);

private:
    static juce::MemoryBlock findOrMakeKey();
};

} // namespace auth
