/*
 * Encrypts text under the held key into prefixed Base64 and reverses that, with authentication.
 * seal lays out nonce, MAC and ciphertext in one block, and open takes them apart by the same
 * offsets, so the two must change together. Both refuse to work with a key of the wrong size, such
 * as the empty one TokenKeyStore returns when it finds none.
 */
#include "service/auth/TokenSealer.h"

#include <sodium.h>

namespace auth
{

namespace
{
const char* const sealedPrefix = "kzs1:";
}

TokenSealer::TokenSealer (const juce::MemoryBlock& keyToUse) : key (keyToUse) {}

TokenSealer::~TokenSealer()
{
    sodium_memzero (key.getData(), key.getSize());
}

bool TokenSealer::isSealedValue (const juce::String& value)
{
    return value.startsWith (sealedPrefix);
}

juce::String TokenSealer::seal (const juce::String& text) const
{
    if (key.getSize() != keySize || sodium_init() < 0)
        return {};

    const auto messageSize = text.getNumBytesAsUTF8();
    // The block is 40 bytes longer than the text, 24 for the nonce and 16 for the MAC: a 10-byte
    // text makes 50 bytes before Base64.
    juce::MemoryBlock sealed (crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + messageSize);
    auto* nonce = static_cast<unsigned char*> (sealed.getData());
    randombytes_buf (nonce, crypto_secretbox_NONCEBYTES);

    crypto_secretbox_easy (nonce + crypto_secretbox_NONCEBYTES,
                           reinterpret_cast<const unsigned char*> (text.toRawUTF8()), messageSize, nonce,
                           static_cast<const unsigned char*> (key.getData()));

    return sealedPrefix + juce::Base64::toBase64 (sealed.getData(), sealed.getSize());
}

std::optional<juce::String> TokenSealer::open (const juce::String& value) const
{
    if (key.getSize() != keySize || ! isSealedValue (value) || sodium_init() < 0)
        return std::nullopt;

    juce::MemoryOutputStream decoded;

    if (! juce::Base64::convertFromBase64 (decoded, value.substring ((int)strlen (sealedPrefix))))
        return std::nullopt;

    const auto size = decoded.getDataSize();

    // Must come before the subtractions below: the sizes are unsigned and would wrap on a shorter
    // block.
    if (size < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;

    const auto* nonce = static_cast<const unsigned char*> (decoded.getData());
    const auto boxSize = size - crypto_secretbox_NONCEBYTES;
    // The extra byte keeps the allocation non-empty when the sealed text was empty.
    juce::HeapBlock<unsigned char> message (boxSize - crypto_secretbox_MACBYTES + 1, true);

    if (crypto_secretbox_open_easy (message.get(), nonce + crypto_secretbox_NONCEBYTES, boxSize, nonce,
                                    static_cast<const unsigned char*> (key.getData())) != 0)
        return std::nullopt;

    const auto messageSize = boxSize - crypto_secretbox_MACBYTES;
    auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (message.get()), (int)messageSize);
    sodium_memzero (message.get(), messageSize);
    return text;
}

} // namespace auth
