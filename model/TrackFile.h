#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

namespace model
{

/** Opening the audio file of a track node, and the checks on a project file's
    "file_name" that keep a track inside its own folder. */
class TrackFile
{
public:
    /** A reader of the file, from the shared audio format manager.
        Throws exception::FileSystem: code 0 "No such file : " when the file is
        missing or a folder, code 1 "Cannot create reader for : " when no reader
        opens it or what it reads cannot be real audio of that file. */
    static std::shared_ptr<juce::AudioFormatReader> openReader (const juce::File& file);

    /** The file a project file's "file_name" names inside the folder.
        Throws exception::XmlError when the name is anything but a bare file name. */
    static juce::File resolveStoredName (const juce::File& folder, const juce::String& storedName);

    /** The length of the reader's audio in seconds. */
    static double getLengthInSeconds (const juce::AudioFormatReader& reader);
};

} // namespace model
