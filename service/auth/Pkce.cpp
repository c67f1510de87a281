/*
 * Builds the PKCE verifier and its S256 challenge as URL-ready text, and decodes percent escapes.
 * Random bytes become the verifier, whose text is then hashed into the challenge. Both end in
 * base64UrlEncode, so they share one alphabet without padding.
 */
#include "service/auth/Pkce.h"

#include <juce_cryptography/juce_cryptography.h>
#include <sodium.h>

namespace auth
{

namespace
{
// 32 bytes give 44 Base64 characters, the last one "="; without it 43 remain.
constexpr size_t verifierBytes = 32;
}

juce::String base64UrlEncode (const juce::String& base64)
{
    return base64.replaceCharacter ('+', '-').replaceCharacter ('/', '_').removeCharacters ("=").trim();
}

juce::String codeVerifierFromBytes (const juce::MemoryBlock& bytes)
{
    return base64UrlEncode (juce::Base64::toBase64 (bytes.getData(), bytes.getSize()));
}

juce::String makeCodeVerifier()
{
    // libsodium reads the kernel's random source (getrandom); sodium_init is
    // cheap after the first call and makes that choice once, thread-safely.
    if (sodium_init() < 0)
        return {};

    juce::MemoryBlock bytes (verifierBytes);
    randombytes_buf (bytes.getData(), bytes.getSize());
    const auto verifier = codeVerifierFromBytes (bytes);
    // The raw bytes would give the verifier away, so they are wiped once the text exists.
    sodium_memzero (bytes.getData(), bytes.getSize());
    return verifier;
}

juce::String makeCodeChallenge (const juce::String& verifier)
{
    const juce::SHA256 digest (verifier.toRawUTF8(), verifier.getNumBytesAsUTF8());
    const auto raw = digest.getRawData();
    return base64UrlEncode (juce::Base64::toBase64 (raw.getData(), raw.getSize()));
}

juce::String percentDecode (const juce::String& text)
{
    if (text.isEmpty())
        return {};

    auto pieces = juce::StringArray::fromTokens (text, "%", {});
    juce::String decoded = pieces[0];

    for (int i = 1; i < pieces.size(); ++i)
    {
        const auto& piece = pieces.getReference (i);

        // For "a%20b" the pieces are "a" and "20b": 0x20 adds a space, then "b" follows. A zero
        // value, as from "%00", adds no character.
        if (const auto code = piece.substring (0, 2).getHexValue32(); code != 0)
            decoded += juce::String::charToString ((juce::juce_wchar)code);

        decoded += piece.substring (2);
    }

    return decoded;
}

} // namespace auth
