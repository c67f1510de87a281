#include "model/TrackFile.h"

#include "foundation/exceptions/Exceptions.h"
#include "model/KovraAudioFormatManager.h"

namespace model
{

namespace
{
bool isUncompressed (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

/** A header can claim anything: refuse what no real file of this size could hold. */
bool isPlausible (const juce::AudioFormatReader& reader, const juce::File& file)
{
    if (reader.numChannels == 0 || ! std::isfinite (reader.sampleRate) || reader.sampleRate <= 0.0 ||
        reader.lengthInSamples < 0)
        return false;

    if (isUncompressed (reader))
    {
        const auto bytesPerFrame =
            (juce::int64)reader.numChannels * (juce::int64)juce::jmax (1u, reader.bitsPerSample / 8);
        return reader.lengthInSamples <= file.getSize() / bytesPerFrame;
    }

    return true;
}
} // namespace

std::shared_ptr<juce::AudioFormatReader> TrackFile::openReader (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty() || ! file.existsAsFile())
        throw exception::FileSystem ("No such file : " + path, 0);

    juce::SharedResourcePointer<KovraAudioFormatManager> formats;
    std::shared_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));

    if (reader == nullptr || ! isPlausible (*reader, file))
        throw exception::FileSystem ("Cannot create reader for : " + path, 1);

    return reader;
}

juce::File TrackFile::resolveStoredName (const juce::File& folder, const juce::String& storedName)
{
    const bool bare = storedName.isNotEmpty() && storedName != "." && storedName != ".." &&
                      ! storedName.containsAnyOf ("/\\") && ! storedName.containsChar (0) &&
                      ! juce::File::isAbsolutePath (storedName);

    const auto file = folder.getChildFile (storedName);

    if (! bare || file.getParentDirectory() != folder)
        throw exception::XmlError ("Invalid filename attribute : " + storedName);

    return file;
}

double TrackFile::getLengthInSeconds (const juce::AudioFormatReader& reader)
{
    return (double)reader.lengthInSamples / reader.sampleRate;
}

} // namespace model
