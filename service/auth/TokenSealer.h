#pragma once

#include <juce_core/juce_core.h>
#include <optional>

namespace auth
{

/** Seals a text with a 32-byte key (libsodium secretbox, a fresh random nonce
    each time) into a printable value, and opens such values again.

    A sealed value is the prefix "kzs1:" followed by Base64 of nonce and box.
    Anything without the prefix is not a sealed value.
*/
class TokenSealer
{
public:
    static constexpr size_t keySize = 32;

    /** The key must be keySize bytes; a sealer with another key size seals nothing. */
    explicit TokenSealer (const juce::MemoryBlock& key);
    ~TokenSealer();

    /** The sealed value; empty when sealing is not possible. */
    juce::String seal (const juce::String& text) const;

    /** The text, or nothing when the value was altered, sealed with another key or is not sealed. */
    std::optional<juce::String> open (const juce::String& sealed) const;

    static bool isSealedValue (const juce::String& value);

private:
    juce::MemoryBlock key;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TokenSealer)
};

} // namespace auth
