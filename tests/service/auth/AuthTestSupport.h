#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace auth_test
{

/** Holds the shared settings for a test's life, stored as the application stores them. */
struct ScopedSettings
{
    ScopedSettings()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "KOVRA4STEMS";
        options.filenameSuffix = "settings";
        options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                 .getChildFile ("KOVRA4STEMS")
                                 .getFullPathName();
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = 3000;
        settings->setStorageParameters (options);
    }

    juce::PropertiesFile& user() { return *settings->getUserSettings(); }

    juce::SharedResourcePointer<juce::ApplicationProperties> settings;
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
