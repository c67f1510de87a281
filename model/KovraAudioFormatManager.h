#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

namespace model
{

/** The one place that decides which audio files the application accepts and opens them for reading.

    Shared through juce::SharedResourcePointer<model::KovraAudioFormatManager>:
    made by the first holder, deleted when the last one lets go. The accepted
    patterns are a fixed list, not derived from the registered formats: ".caf"
    and ".au" files are offered and accepted for a drop, but no registered
    format reads them, so opening one gives no reader.
*/
class KovraAudioFormatManager
{
public:
    KovraAudioFormatManager();
    virtual ~KovraAudioFormatManager() = default;

    /** The framework's manager with its basic formats registered (thumbnails take it). */
    juce::AudioFormatManager& getManager() noexcept { return manager; }

    /** A reader for the file, or nullptr when no registered format opens it. */
    std::unique_ptr<juce::AudioFormatReader> createReaderFor (const juce::File& file);

    /** "*.wav", "*.aif", "*.aiff", "*.mp3", "*.flac", "*.caf", "*.ogg", "*.au", in this order. */
    const juce::StringArray& getWildcards() const noexcept { return wildcards; }

    /** The patterns joined with ";", as a file chooser takes them. */
    juce::String getFilterString() const;

private:
    juce::AudioFormatManager manager;
    juce::StringArray wildcards;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KovraAudioFormatManager)
};

} // namespace model
