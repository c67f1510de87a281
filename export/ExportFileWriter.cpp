#include "export/ExportFileWriter.h"

#include "export/ExportFormats.h"
#include "export/Mp3Encoder.h"
#include "foundation/exceptions/Exceptions.h"

#if JUCE_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace model
{

namespace
{
constexpr size_t streamBufferSize = 32768;
constexpr juce::int64 writeBackBytes = 4 * 1024 * 1024;

/** The framework's readers name the format the metadata was read from under this key. */
const char* const metadataSourceKey = "MetaDataSource";

std::unique_ptr<juce::AudioFormat> makeFormat (int format)
{
    switch (format)
    {
        case wavFormat:
        case niStemFormat:
            return std::make_unique<juce::WavAudioFormat>();
        case aiffFormat:
            return std::make_unique<juce::AiffAudioFormat>();
        case flacFormat:
            return std::make_unique<juce::FlacAudioFormat>();
        case oggFormat:
            return std::make_unique<juce::OggVorbisAudioFormat>();
        default:
            return nullptr;
    }
}

juce::String formatName (int format)
{
    return juce::isPositiveAndBelow (format, exportFormatCount) ? exportFormatNames[(size_t)format]
                                                                : juce::String();
}
} // namespace

/** Hands the writer's output to the file stream, which stays ours, and remembers any failed write:
    some writers do not pass the failure on, and the writer flushes its last data as it goes. */
class ExportFileWriter::CheckedStream : public juce::OutputStream
{
public:
    CheckedStream (juce::FileOutputStream& target, bool& failedFlag) : stream (target), failed (failedFlag) {}

    void flush() override { stream.flush(); }
    bool setPosition (juce::int64 position) override { return stream.setPosition (position); }
    juce::int64 getPosition() override { return stream.getPosition(); }

    bool write (const void* data, size_t numBytes) override
    {
        if (stream.write (data, numBytes))
            return true;

        failed = true;
        return false;
    }

private:
    juce::FileOutputStream& stream;
    bool& failed;
};

/** Starts the disk's writing of a range of the file without waiting for it (Linux); does nothing
    where that is not possible. */
class ExportFileWriter::WriteBack
{
public:
    explicit WriteBack (const juce::File& file)
    {
#if JUCE_LINUX
        descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
#else
        juce::ignoreUnused (file);
#endif
    }

    ~WriteBack()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    void start (juce::int64 offset, juce::int64 length) const
    {
#if JUCE_LINUX
        if (descriptor >= 0)
            ::sync_file_range (descriptor, offset, length, SYNC_FILE_RANGE_WRITE);
#else
        juce::ignoreUnused (offset, length);
#endif
    }

private:
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (WriteBack)
};

ExportFileWriter::ExportFileWriter (const juce::File& target, const Settings& fileSettings)
    : file (target), settings (fileSettings), temporary (target, juce::TemporaryFile::useHiddenFile),
      resampler (fileSettings.numChannels,
                 fileSettings.sampleRate > 0.0 ? fileSettings.sourceRate / fileSettings.sampleRate : 0.0,
                 fileSettings.inputLength)
{
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
        throw exception::FileSystem (folder.getFullPathName(), 0);

    if (settings.format == mp3Format)
    {
        mp3 = std::make_unique<Mp3Encoder> (temporary.getFile(), file, settings.sampleRate,
                                            settings.numChannels, settings.qualityIndex);
        return;
    }

    fileStream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), streamBufferSize);

    if (fileStream->failedToOpen())
        fileStream.reset();
    else
        writeBack = std::make_unique<WriteBack> (temporary.getFile());

    auto checked =
        fileStream != nullptr ? std::make_unique<CheckedStream> (*fileStream, streamFailed) : nullptr;
    writer = createWriter (settings.format, checked.get(), settings.sampleRate, settings.numChannels,
                           settings.bitDepth, settings.metadata, settings.qualityIndex);

    if (writer == nullptr)
        throw exception::ExportWriterCreation ("audio file " + file.getFullPathName(),
                                               formatName (settings.format), (int)settings.sampleRate,
                                               settings.numChannels, settings.bitDepth,
                                               settings.metadata.getDescription(), settings.qualityIndex);

    checked.release(); // the writer owns it now
}

ExportFileWriter::~ExportFileWriter()
{
    // Without commit() the temporary file goes with `temporary`; the writer and the stream close it first.
    writer.reset();
    mp3.reset();
    writeBack.reset();
    fileStream.reset();
}

std::unique_ptr<juce::AudioFormatWriter>
ExportFileWriter::createWriter (int format, juce::OutputStream* stream, double sampleRate, int numChannels,
                                int bitDepth, const juce::StringPairArray& metadata, int qualityIndex)
{
    auto audioFormat = makeFormat (format);

    if (audioFormat == nullptr || stream == nullptr)
        return nullptr;

    // The AIFF writer asks for metadata made for it: it reads only the cue, note and instrument keys,
    // which the framework's WAV reader names alike, so the source's mark goes and the rest stays.
    auto values = metadata;

    if (format == aiffFormat)
        values.remove (metadataSourceKey);

    return std::unique_ptr<juce::AudioFormatWriter> (audioFormat->createWriterFor (
        stream, sampleRate, (unsigned int)numChannels, bitDepth, values, qualityIndex));
}

void ExportFileWriter::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    // At the rendered rate the block itself is what the file gets.
    if (resampler.isPassThrough() && block.getNumChannels() >= settings.numChannels)
        writeFrames (block, resampler.passThrough (numSamples));
    else
        writeFrames (converted, resampler.process (block, numSamples, converted));
}

void ExportFileWriter::finish()
{
    writeFrames (converted, resampler.finish (converted));

    if (mp3 != nullptr)
    {
        mp3->finish();
    }
    else
    {
        // The writer completes the file's header as it goes; the flush then puts it all on disk.
        writer.reset();
        fileStream->flush();

        if (streamFailed || fileStream->getStatus().failed())
            failToWrite();

        writeBack.reset();
        fileStream.reset();
    }

    finished = true;
}

void ExportFileWriter::commit()
{
    jassert (finished);

    if (! temporary.overwriteTargetFileWithTemporary())
        throw exception::FileSystem (file.getFullPathName(), 3);
}

void ExportFileWriter::writeFrames (const juce::AudioBuffer<float>& frames, int numSamples)
{
    if (numSamples <= 0)
        return;

    if (mp3 != nullptr)
    {
        mp3->write (frames, numSamples);
        return;
    }

    if (! writer->writeFromFloatArrays (frames.getArrayOfReadPointers(), settings.numChannels, numSamples) ||
        streamFailed)
        failToWrite();

    startWriteBack();
}

void ExportFileWriter::startWriteBack()
{
    // Every file goes to disk before it is put in place (finish() waits for that). Handing the data
    // to the disk as it comes, without waiting, leaves that last wait little to do.
    const auto position = fileStream->getPosition();

    if (writeBack == nullptr || position - writeBackFrom < writeBackBytes)
        return;

    writeBack->start (writeBackFrom, position - writeBackFrom);
    writeBackFrom = position;
}

void ExportFileWriter::failToWrite() const
{
    throw exception::FileSystem (file.getFullPathName(), 3);
}

} // namespace model
