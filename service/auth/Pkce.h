#pragma once

#include <juce_core/juce_core.h>

/** The text helpers of the browser sign-in: PKCE (S256) and the address decoding. */
namespace auth
{

/** Standard Base64 to base64url without padding: "+" to "-", "/" to "_", "=" dropped, trimmed. */
juce::String base64UrlEncode (const juce::String& base64);

/** A fresh code verifier: 32 bytes from the system's cryptographic random source, base64url (43 characters).
 */
juce::String makeCodeVerifier();

/** The verifier text for 32 given bytes. */
juce::String codeVerifierFromBytes (const juce::MemoryBlock& bytes);

/** The S256 challenge: base64url of the SHA-256 of the verifier (43 characters). */
juce::String makeCodeChallenge (const juce::String& verifier);

/** Undoes one level of %XX escaping; a "%" followed by no hexadecimal value is dropped. */
juce::String percentDecode (const juce::String& text);

} // namespace auth
