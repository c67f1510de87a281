#pragma once

#include <juce_core/juce_core.h>
#include <string>

/** The access token kept in the settings file between runs (any thread). */
namespace auth
{

/** Seals the token and writes it under "last_access_token"; an empty token is
    written as empty text. False when the token could not be kept safely
    (nothing readable is written then). */
bool storeAccessToken (const juce::String& token);

/** Writes the token type of the last sign-in under "last_token_type". */
void storeTokenType (const juce::String& tokenType);

/** The stored token when it is present and unexpired, else empty. A plain
    value left by an earlier version is read as it is; a sealed value that does
    not open reads as signed out. */
juce::String getStoredAccessToken();

/** True for an empty or unreadable token and for one whose "exp" claim has passed. */
bool isTokenExpired (const juce::String& token);

/** Decodes Base64 text into output; returns an error text, empty on success.
    "-" and "_" are read as their base64url values, other characters as 0. */
std::string base64Decode (const std::string& input, std::string& output);

/** The token's claims (its second segment), or a void var when they cannot be read. */
juce::var readTokenClaims (const juce::String& token);

} // namespace auth
