#pragma once

#include "foundation/settings/SettingsStorage.h"

#include <juce_data_structures/juce_data_structures.h>

namespace auth_test
{

/** Holds the shared settings for a test's life, stored as the application stores them. */
struct ScopedSettings
{
    ScopedSettings() { settings::setUpStorage (*holder); }

    juce::PropertiesFile& user() { return *holder->getUserSettings(); }

    settings::SharedSettings holder;
};

/** An unsigned token whose payload is the given JSON text. */
inline juce::String makeToken (const juce::String& payloadJson)
{
    auto encode = [] (const juce::String& text)
    {
        return juce::Base64::toBase64 (text.toRawUTF8(), text.getNumBytesAsUTF8())
            .replaceCharacter ('+', '-')
            .replaceCharacter ('/', '_')
            .removeCharacters ("=");
    };

    return encode ("{\"alg\":\"none\"}") + "." + encode (payloadJson) + ".c2lnbmF0dXJl";
}

/** A token that expires the given number of seconds from now (negative: in the past). */
inline juce::String makeTokenExpiringIn (int seconds, const juce::String& subject = "user-1")
{
    const auto expiry = juce::Time::currentTimeMillis() / 1000 + seconds;
    return makeToken ("{\"sub\":\"" + subject + "\",\"exp\":" + juce::String (expiry) + "}");
}

} // namespace auth_test
