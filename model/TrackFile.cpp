/*
 * Opens audio files for tracks and turns stored names into paths. openReader() lets the shared
 * format manager pick a reader, then has isPlausible() compare what the header claims with the
 * file itself, because a reader that opens does not prove its header true. resolveStoredName()
 * does its work on the path alone, before anything is opened.
 */
#include "model/TrackFile.h"

#include "foundation/exceptions/Exceptions.h"
#include "model/KovraAudioFormatManager.h"

#include <cstring>

namespace model
{

namespace
{
bool isUncompressed (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

/** True when a RIFF WAV file's "data" chunk claims more bytes than the file holds. */
bool wavDataChunkOverrunsFile (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    char riff[4] = {};

    if (in.read (riff, 4) != 4 || std::memcmp (riff, "RIFF", 4) != 0)
        return false;

    const auto total = in.getTotalLength();
    // The first chunk follows the 12 bytes of "RIFF", the overall size and the form type.
    juce::int64 position = 12;

    // A chunk header takes 8 bytes, so the walk ends when fewer remain. The limit of 64 chunks
    // bounds the work on a file made of countless tiny ones.
    for (int chunk = 0; chunk < 64 && position + 8 <= total; ++chunk)
    {
        in.setPosition (position);
        char id[4] = {};
        in.read (id, 4);
        // Going through the unsigned type keeps a size of 2^31 or more positive; a negative one
        // would move the position backwards.
        const auto size = (juce::int64) (juce::uint32)in.readInt();

        // With "data" at position 36 of a 1044-byte file, 1000 bytes follow its header: a claim of
        // 1000 passes, 1001 overruns.
        if (std::memcmp (id, "data", 4) == 0)
            return size > total - (position + 8);

        // Chunks are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14.
        position += 8 + size + (size & 1);
    }

    return false;
}

/** MPEG audio starts with its tag or a frame; the framework's reader also
    takes frame-like bytes found anywhere in noise. */
bool startsLikeMpegAudio (const juce::File& file)
{
    juce::FileInputStream in (file);
    unsigned char head[3] = {};

    if (! in.openedOk() || in.read (head, 3) != 3)
        return false;

    // A frame starts with eleven set bits: all of the first byte and the top three of the second,
    // so ff fb passes and ff 1b does not.
    return (head[0] == 'I' && head[1] == 'D' && head[2] == '3') ||
           (head[0] == 0xff && (head[1] & 0xe0) == 0xe0);
}

/** A header can claim anything: refuse what no real file of this size could hold. */
bool isPlausible (const juce::AudioFormatReader& reader, const juce::File& file)
{
    // Also protects later divisions: a channel count of 0 would make bytesPerFrame 0 below, and
    // getLengthInSeconds() divides by the sample rate.
    if (reader.numChannels == 0 || ! std::isfinite (reader.sampleRate) || reader.sampleRate <= 0.0 ||
        reader.lengthInSamples < 0)
        return false;

    if (reader.getFormatName() == "WAV file" && wavDataChunkOverrunsFile (file))
        return false;

    if (reader.getFormatName() == "MP3 file" && ! startsLikeMpegAudio (file))
        return false;

    if (isUncompressed (reader))
    {
        // For 2 channels at 16 bits a frame takes 4 bytes, so a 1000-byte file can hold at most
        // 250 frames. The minimum of 1 keeps the divisor above zero when the reader reports fewer
        // than 8 bits.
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
        throw exception::FileSystem (text::MessageText ("No such file : %1", {path}), 0);

    juce::SharedResourcePointer<KovraAudioFormatManager> formats;
    // createReaderFor() hands over ownership, so the reader is freed even when the check below
    // refuses it.
    std::shared_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));

    if (reader == nullptr || ! isPlausible (*reader, file))
        throw exception::FileSystem (text::MessageText ("Cannot create reader for : %1", {path}), 1);

    return reader;
}

juce::File TrackFile::resolveStoredName (const juce::File& folder, const juce::String& storedName)
{
    const bool bare = storedName.isNotEmpty() && storedName != "." && storedName != ".." &&
                      ! storedName.containsAnyOf ("/\\") && ! storedName.containsChar (0) &&
                      ! juce::File::isAbsolutePath (storedName);

    const auto file = folder.getChildFile (storedName);

    // The second test looks at the resolved path, so a name that passes the textual checks must
    // still land directly in the folder. "voice.wav" passes; "../voice.wav" fails for its
    // separator.
    if (! bare || file.getParentDirectory() != folder)
        throw exception::XmlError ("Invalid filename attribute : " + storedName);

    return file;
}

double TrackFile::getLengthInSeconds (const juce::AudioFormatReader& reader)
{
    return (double)reader.lengthInSamples / reader.sampleRate;
}

} // namespace model
