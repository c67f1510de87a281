/*
 * Turns a fixed list of extensions into wildcard patterns once, at construction, and hands out
 * readers and the joined filter string from there.
 */
#include "model/KovraAudioFormatManager.h"

namespace model
{

namespace
{
constexpr const char* acceptedExtensions[] = {".wav",  ".aif", ".aiff", ".mp3",
                                              ".flac", ".caf", ".ogg",  ".au"};
} // namespace

KovraAudioFormatManager::KovraAudioFormatManager()
{
    manager.registerBasicFormats();

    // The list's order is kept, so the filter string starts "*.wav;*.aif;*.aiff".
    for (const auto* extension : acceptedExtensions)
        wildcards.add (juce::String ("*") + extension);
}

std::unique_ptr<juce::AudioFormatReader> KovraAudioFormatManager::createReaderFor (const juce::File& file)
{
    return std::unique_ptr<juce::AudioFormatReader> (manager.createReaderFor (file));
}

juce::String KovraAudioFormatManager::getFilterString() const
{
    return wildcards.joinIntoString (";");
}

} // namespace model
