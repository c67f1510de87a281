#include "export/SourceMixerExporter.h"

#include "audio/StrengthProcessor.h"
#include "export/ExportFileWriter.h"
#include "export/ExportFormats.h"
#include "export/ExportWriteQueue.h"
#include "export/NiStemTempFiles.h"
#include "export/NiStemTool.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/session/PrivateTempFolder.h"
#include "model/TrackFile.h"

#include <algorithm>

namespace model
{

namespace
{
constexpr double renderShare = 0.9;
constexpr double mixShare = 0.03;
constexpr double niStemMixShare = 0.02;
constexpr double stemsShare = 0.07;
constexpr double niStemAssemblyShare = 0.01;

ExportFileWriter::Settings fileSettings (int format, double sampleRate, int bitDepth,
                                         const juce::StringPairArray& metadata, int qualityIndex)
{
    ExportFileWriter::Settings settings;
    // For NI Stem every part is a WAV file first; the tool assembles them.
    settings.format = format == niStemFormat ? static_cast<int> (wavFormat) : format;
    settings.sampleRate = sampleRate;
    settings.bitDepth = bitDepth;
    settings.metadata = metadata;
    settings.qualityIndex = qualityIndex;
    return settings;
}
} // namespace

/** One run's request as exportFiles() got it; the stem lists are the caller's own. */
struct SourceMixerExporter::Request
{
    int format = 0;
    ExportMixTarget& mix;
    std::vector<bool>& stemSelected;
    std::vector<bool>& stemActive;
    std::vector<juce::File>& stemFiles;
    float masterGain = 1.0f;

    /** Where the mix is written: the mix file, or for NI Stem its WAV part. */
    juce::File mixPath;

    /** What every file is written with, but for what the source decides. */
    ExportFileWriter::Settings settings{};

    bool isNiStem() const noexcept { return format == niStemFormat; }
};

/** What a run renders: the original's rate and channels, and the range in its samples. */
struct SourceMixerExporter::Source
{
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 start = 0;
    int length = 0;
};

/** The NI Stem parts written for one export: removed when the export stops before the tool runs,
    kept when the tool fails (they show what it was given), removed after it succeeded. */
class SourceMixerExporter::NiStemParts
{
public:
    NiStemParts() = default;

    ~NiStemParts()
    {
        if (! keep)
            for (const auto& part : parts)
                SourceMixerExporter::deleteTempWav (part);
    }

    juce::File reserveFor (const juce::File& target) { return add (NiStemTempFiles::reserveFor (target)); }
    juce::File reserveSilentIn (const juce::File& folder)
    {
        return add (NiStemTempFiles::reserveSilentIn (folder));
    }

    bool keep = false;

private:
    juce::File add (const juce::File& part)
    {
        parts.add (part);
        return part;
    }

    juce::Array<juce::File> parts;

    JUCE_DECLARE_NON_COPYABLE (NiStemParts)
};

/** The blocks of one run and the files they go to. */
struct SourceMixerExporter::Render
{
    int numChannels = 0;
    std::shared_ptr<std::vector<double>> strengths;
    std::vector<float> gains;
    std::vector<bool> inMix;
    std::unique_ptr<ExportFileWriter> mixWriter;
    std::vector<std::unique_ptr<ExportFileWriter>> stemWriters; // null for a stem not written
    std::unique_ptr<ExportFileWriter> silentWriter;

    /** Where the mix and each stem go in the queue's buffers; -1 for one not written. */
    int mixIndex = -1;
    std::vector<int> stemIndex;

    /** A stem that is not written but heard in the mix is scaled here first. */
    juce::AudioBuffer<float> stemScratch;

    /** The sources are read many blocks at a time (the processing layout); the processor works
        on each block in place. */
    std::vector<std::vector<float>> input;
    std::vector<float*> inputPointers;
    int inputRead = 0;
    int inputUsed = 0;

    /** The channels of the block the processor gave last. */
    std::vector<float*> processed;

    // Last, so that it stops before the files it writes to go.
    std::unique_ptr<ExportWriteQueue> queue;

    /** Starts writing to every open file: the mix, the stems in order, then the silent part. */
    void startQueue()
    {
        std::vector<ExportFileWriter*> queuedFiles;

        const auto queueFile = [&] (ExportFileWriter* writer)
        {
            if (writer == nullptr)
                return -1;

            queuedFiles.push_back (writer);
            return static_cast<int> (queuedFiles.size()) - 1;
        };

        mixIndex = queueFile (mixWriter.get());

        for (auto& writer : stemWriters)
            stemIndex.push_back (queueFile (writer.get()));

        // Nothing is ever rendered into the silent part's buffers.
        queueFile (silentWriter.get());
        queue = std::make_unique<ExportWriteQueue> (queuedFiles, numChannels, blocksPerRead * blockSize);
    }

    /** Puts every finished file in place. */
    void commit()
    {
        for (auto* writer : {mixWriter.get(), silentWriter.get()})
            if (writer != nullptr)
                writer->commit();

        for (auto& writer : stemWriters)
            if (writer != nullptr)
                writer->commit();
    }
};

SourceMixerExporter::SourceMixerExporter()
    : SourceMixer (Reading::direct), niStemTool (NiStemTool::getDefaultToolFile())
{
    // The export job makes it on its own thread, holding the message-manager lock.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
}

SourceMixerExporter::~SourceMixerExporter()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    // The sources read through ownReaders, which go before the mixer's members do.
    clearSources();
}

std::unique_ptr<SourceMixerExporter> SourceMixerExporter::createFor (const SourceMixer& mixer)
{
    auto exporter = std::make_unique<SourceMixerExporter>();

    if (mixer.isLoaded())
        exporter->load (mixer.getLoadedSources());

    return exporter;
}

void SourceMixerExporter::load (const ProjectSources& sources)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    auto own = sources;
    ownReaders.clear();

    for (size_t i = 0; i < own.readers.size() && i < own.files.size(); ++i)
    {
        if (own.files[i] == juce::File())
            continue;

        ownReaders.push_back (TrackFile::openReader (own.files[i]));
        own.readers[i] = ownReaders.back();
    }

    setSources (own);
}

void SourceMixerExporter::setNiStemTool (const juce::File& toolFile)
{
    niStemTool = toolFile;
}

double SourceMixerExporter::getProgress() const
{
    const juce::ScopedLock sl (stateLock);
    return progress;
}

void SourceMixerExporter::cancel()
{
    const juce::ScopedLock sl (stateLock);
    cancelRequested = true;
}

bool SourceMixerExporter::isCancelled() const
{
    const juce::ScopedLock sl (stateLock);
    return cancelRequested;
}

void SourceMixerExporter::setProgress (double value)
{
    const juce::ScopedLock sl (stateLock);
    progress = value;
}

void SourceMixerExporter::addProgress (double amount)
{
    const juce::ScopedLock sl (stateLock);
    progress += amount;
}

void SourceMixerExporter::deleteTempWav (const juce::File& file)
{
    const auto wav = file.withFileExtension (exportFormatExtensions[wavFormat]);

    if (wav.getFullPathName().isNotEmpty() && wav.existsAsFile())
        wav.deleteFile();
}

SourceMixerExporter::Outcome
SourceMixerExporter::exportFiles (int format, ExportMixTarget& mix, std::vector<bool>& stemSelected,
                                  std::vector<bool>& stemActive, std::vector<juce::File>& stemFiles,
                                  double sampleRate, int bitDepth, const juce::StringPairArray& metadata,
                                  int qualityIndex, double rangeBegin, double rangeEnd, float masterGain)
{
    Request request{format, mix, stemSelected, stemActive, stemFiles, masterGain, mix.file};
    request.settings = fileSettings (format, sampleRate, bitDepth, metadata, qualityIndex);

    if (! checkRequest (request))
        return Outcome::nothingToWrite;

    // A cancel that came before the run is kept: the exporter serves one export only.
    setProgress (0.0);

    const auto source = findSource (rangeBegin, rangeEnd);
    setNextReadPosition (source.start);

    if (isCancelled())
        return Outcome::cancelled;

    prepareToPlay (blockSize, source.sampleRate);

    NiStemParts parts;
    Render render;
    openWriters (render, request, source, parts);

    if (! renderRange (render, source.length))
        return Outcome::cancelled;

    finishFiles (render, request.isNiStem());

    // The last point of return: from here on the files are put in place.
    if (isCancelled())
        return Outcome::cancelled;

    render.commit();

    if (request.isNiStem() && ! assembleNiStem (request, parts))
        return Outcome::cancelled;

    setProgress (1.0);
    return Outcome::written;
}

bool SourceMixerExporter::checkRequest (const Request& request) const
{
    const auto numStems = stemSources.size();

    // The lists come from the dialog's rows; a separation that changed since must not be exported by them.
    if (request.stemSelected.size() != numStems || request.stemActive.size() != numStems ||
        request.stemFiles.size() != numStems)
        throw exception::ExportFileError ("the stem lists do not match the stems of the separation");

    const auto& selected = request.stemSelected;
    const bool anyStem = std::find (selected.begin(), selected.end(), true) != selected.end();

    // An NI Stem file is built around its mix: without the mix there is nothing to build.
    return request.mix.selected || (anyStem && ! request.isNiStem());
}

SourceMixerExporter::Source SourceMixerExporter::findSource (double rangeBegin, double rangeEnd) const
{
    const bool hasOriginal = isLoaded() && originalSource != nullptr;
    const auto sourceLength = hasOriginal ? originalSource->getTotalLength() : (juce::int64)-1;

    Source source;
    source.sampleRate = hasOriginal ? originalSource->getSampleRate() : 0.0;
    source.numChannels = hasOriginal ? originalSource->getNumChannels() : 0;

    if (source.numChannels != 1 && source.numChannels != 2)
        throw exception::KovraException ("only support mono/stereo");

    source.length = static_cast<int> (sourceLength);

    if (rangeEnd > rangeBegin)
    {
        source.start = static_cast<juce::int64> (rangeBegin * source.sampleRate);
        source.length = static_cast<int> ((rangeEnd - rangeBegin) * source.sampleRate);
    }

    source.length = juce::jmax (0, source.length);
    return source;
}

void SourceMixerExporter::openWriters (Render& render, Request& request, const Source& source,
                                       NiStemParts& parts) const
{
    if (request.isNiStem())
        nameNiStemParts (request, parts);

    auto settings = request.settings;
    settings.sourceRate = source.sampleRate;
    settings.inputLength = source.length;
    settings.numChannels = source.numChannels;

    setUpBlocks (render, request, source.numChannels);

    if (request.mix.selected)
        render.mixWriter = std::make_unique<ExportFileWriter> (request.mixPath, settings);

    for (size_t k = 0; k < stemSources.size(); ++k)
        render.stemWriters.push_back (
            request.stemSelected[k] ? std::make_unique<ExportFileWriter> (request.stemFiles[k], settings)
                                    : nullptr);

    // The tool takes four stems: the missing ones are silence.
    if (request.isNiStem() && stemSources.size() < (size_t)NiStemTool::numStems)
    {
        const auto silentFile = parts.reserveSilentIn (request.mixPath.getParentDirectory());
        render.silentWriter = std::make_unique<ExportFileWriter> (silentFile, settings);

        while (request.stemFiles.size() < (size_t)NiStemTool::numStems)
            request.stemFiles.push_back (silentFile);
    }

    render.startQueue();
}

void SourceMixerExporter::nameNiStemParts (Request& request, NiStemParts& parts)
{
    request.mixPath = parts.reserveFor (request.mix.file);

    for (size_t j = 0; j < request.stemFiles.size(); ++j)
    {
        request.stemSelected[j] = true;
        request.stemActive[j] = true;
        request.stemFiles[j] = parts.reserveFor (request.stemFiles[j]);
    }
}

void SourceMixerExporter::setUpBlocks (Render& render, const Request& request, int channels) const
{
    render.numChannels = channels;
    render.strengths = std::make_shared<std::vector<double>>();

    for (size_t k = 0; k < stemSources.size(); ++k)
    {
        render.strengths->push_back (stemSources[k]->getStrengthFactor());
        render.gains.push_back (stemSources[k]->getCurrentGain() * request.masterGain);
        render.inMix.push_back (request.stemActive[k]);
    }

    render.stemScratch.setSize (channels, blockSize);
    render.input.assign (channelBuffers.size(), std::vector<float> ((size_t)(blocksPerRead * blockSize)));

    for (auto& channel : render.input)
        render.inputPointers.push_back (channel.data());
}

bool SourceMixerExporter::renderRange (Render& render, int length)
{
    for (int position = 0; position < length; position += blockSize)
    {
        if (isCancelled())
            return false;

        setProgress ((double)position / (double)length * renderShare);

        if (! renderBlock (render, juce::jmin (blockSize, length - position)))
            return false;
    }

    render.queue->drain();
    render.queue.reset();
    setProgress (renderShare);
    return true;
}

void SourceMixerExporter::finishFiles (Render& render, bool isNiStem)
{
    if (render.mixWriter != nullptr)
        render.mixWriter->finish();

    addProgress (isNiStem ? niStemMixShare : mixShare);

    const auto numStems = render.stemWriters.size();

    for (auto& writer : render.stemWriters)
    {
        if (writer != nullptr)
            writer->finish();

        addProgress (numStems > 0 ? stemsShare / (double)numStems : 0.0);
    }

    if (render.silentWriter != nullptr)
        render.silentWriter->finish();
}

bool SourceMixerExporter::assembleNiStem (const Request& request, NiStemParts& parts)
{
    parts.keep = true;
    const NiStemTool tool (session::getPrivateTempFolder(), niStemTool);
    const auto& files = request.stemFiles;
    const NiStemTool::StemFiles toolStems{files[0], files[1], files[2], files[3]};

    // Stop asks the tool to finish; closing the program stops it.
    const auto shouldAbort = []
    {
        auto* thread = juce::Thread::getCurrentThread();
        return thread != nullptr && thread->threadShouldExit();
    };

    if (! tool.createNiStem (request.mix.file, request.mixPath, toolStems, shouldAbort))
    {
        parts.keep = false;
        return false;
    }

    deleteTempWav (request.mixPath);

    for (const auto& part : toolStems)
        deleteTempWav (part);

    addProgress (niStemAssemblyShare);
    return true;
}

bool SourceMixerExporter::renderBlock (Render& render, int numSamples)
{
    if (! processBlock (render, numSamples))
        return false;

    readPosition = readPosition.load() + numSamples;
    const auto space = render.queue->acquire (numSamples);
    mixStems (render, space.buffers, space.offset, numSamples);
    render.queue->push (numSamples);
    return true;
}

juce::AudioBuffer<float> SourceMixerExporter::nextInput (Render& render, int numSamples)
{
    if (render.inputUsed + numSamples > render.inputRead)
    {
        readSources (blocksPerRead * blockSize, render.input);
        render.inputRead = blocksPerRead * blockSize;
        render.inputUsed = 0;
    }

    for (size_t c = 0; c < render.input.size(); ++c)
        render.inputPointers[c] = render.input[c].data() + render.inputUsed;

    render.inputUsed += numSamples;
    return {render.inputPointers.data(), static_cast<int> (render.inputPointers.size()), numSamples};
}

bool SourceMixerExporter::processBlock (Render& render, int numSamples)
{
    // The processor may want more than one block before it gives a whole one back.
    for (;;)
    {
        auto view = nextInput (render, numSamples);

        if (processor->process (view, true, render.strengths))
        {
            render.processed.assign (view.getArrayOfWritePointers(),
                                     view.getArrayOfWritePointers() + view.getNumChannels());
            return true;
        }

        if (isCancelled())
            return false;
    }
}

void SourceMixerExporter::mixStems (Render& render, std::vector<juce::AudioBuffer<float>>& files, int offset,
                                    int numSamples) const
{
    const auto channels = render.numChannels;
    auto* mix = render.mixIndex >= 0 ? &files[(size_t)render.mixIndex] : nullptr;

    if (mix != nullptr)
        mix->clear (offset, numSamples);

    for (size_t k = 0; k < render.gains.size(); ++k)
    {
        const auto written = render.stemIndex[k] >= 0;

        if (! written && (mix == nullptr || ! render.inMix[k]))
            continue;

        auto& block = written ? files[(size_t)render.stemIndex[k]] : render.stemScratch;
        const auto start = written ? offset : 0;
        const auto gain = render.gains[k];

        for (int c = 0; c < channels; ++c)
        {
            // The original's channels come first in the processed layout.
            const auto* processed = render.processed[(size_t)channels * (k + 1) + (size_t)c];

            if (gain == 1.0f)
                block.copyFrom (c, start, processed, numSamples);
            else if (gain == 0.0f)
                block.clear (c, start, numSamples);
            else
                block.copyFrom (c, start, processed, numSamples, gain);

            if (mix != nullptr && render.inMix[k])
                mix->addFrom (c, offset, block, c, start, numSamples);
        }
    }
}

} // namespace model
