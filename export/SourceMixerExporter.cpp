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

/** The NI Stem parts written for one export: removed when the export stops before the tool runs,
    kept when the tool fails (they show what it was given), removed after it succeeded. */
class NiStemParts
{
public:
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
};
} // namespace

/** What one run renders and where it goes. */
struct SourceMixerExporter::Render
{
    int numChannels = 0;
    std::shared_ptr<std::vector<double>> strengths;
    std::vector<float> gains;
    std::vector<bool> inMix;
    std::vector<juce::AudioBuffer<float>> stemBlocks;
    juce::AudioBuffer<float> mixBlock;
    juce::AudioBuffer<float> silence;
    std::unique_ptr<ExportFileWriter> mixWriter;
    std::vector<std::unique_ptr<ExportFileWriter>> stemWriters; // null for a stem not written
    std::unique_ptr<ExportFileWriter> silentWriter;

    /** What each queued file gets: the mix, a stem's block, or silence. */
    std::vector<const juce::AudioBuffer<float>*> queuedSources;

    // Last, so that it stops before the files it writes to go.
    std::unique_ptr<ExportWriteQueue> queue;
};

SourceMixerExporter::SourceMixerExporter()
    : SourceMixer (Reading::direct), niStemTool (NiStemTool::getDefaultToolFile())
{
}

SourceMixerExporter::~SourceMixerExporter()
{
    // The sources read through ownReaders, which go before the mixer's members do.
    clearSources();
}

void SourceMixerExporter::load (const ProjectSources& sources)
{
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
    const auto numStems = stemSources.size();

    // The lists come from the dialog's rows; a separation that changed since must not be exported by them.
    if (stemSelected.size() != numStems || stemActive.size() != numStems || stemFiles.size() != numStems)
        throw exception::ExportFileError ("the stem lists do not match the stems of the separation");

    const bool isNiStem = format == niStemFormat;
    const bool anyStem = std::find (stemSelected.begin(), stemSelected.end(), true) != stemSelected.end();

    if (! mix.selected && (isNiStem || ! anyStem))
        return Outcome::nothingToWrite;

    // A cancel that came before the run is kept: the exporter serves one export only.
    setProgress (0.0);

    const bool hasOriginal = isLoaded() && originalSource != nullptr;
    const auto sourceRate = hasOriginal ? originalSource->getSampleRate() : 0.0;
    const auto sourceChannels = hasOriginal ? originalSource->getNumChannels() : 0;
    const auto totalLength = hasOriginal ? originalSource->getTotalLength() : (juce::int64)-1;

    if (sourceChannels != 1 && sourceChannels != 2)
        throw exception::KovraException ("only support mono/stereo");

    juce::int64 start = 0;
    auto length = static_cast<int> (totalLength);

    if (rangeEnd > rangeBegin)
    {
        start = static_cast<juce::int64> (rangeBegin * sourceRate);
        length = static_cast<int> ((rangeEnd - rangeBegin) * sourceRate);
    }

    length = juce::jmax (0, length);

    setNextReadPosition (start);

    if (isCancelled())
        return Outcome::cancelled;

    prepareToPlay (blockSize, sourceRate);

    // For NI Stem every part is a WAV file first; the tool assembles them.
    const auto writingFormat = isNiStem ? static_cast<int> (wavFormat) : format;
    NiStemParts parts;
    auto mixPath = mix.file;

    if (isNiStem)
    {
        mixPath = parts.reserveFor (mix.file);

        for (size_t j = 0; j < numStems; ++j)
        {
            stemSelected[j] = true;
            stemActive[j] = true;
            stemFiles[j] = parts.reserveFor (stemFiles[j]);
        }
    }

    ExportFileWriter::Settings settings;
    settings.format = writingFormat;
    settings.sourceRate = sourceRate;
    settings.inputLength = length;
    settings.sampleRate = sampleRate;
    settings.numChannels = sourceChannels;
    settings.bitDepth = bitDepth;
    settings.metadata = metadata;
    settings.qualityIndex = qualityIndex;

    Render render;
    render.numChannels = sourceChannels;
    render.strengths = std::make_shared<std::vector<double>>();

    for (size_t k = 0; k < numStems; ++k)
    {
        render.strengths->push_back (stemSources[k]->getStrengthFactor());
        render.gains.push_back (stemSources[k]->getCurrentGain() * masterGain);
        render.inMix.push_back (stemActive[k]);
        render.stemBlocks.emplace_back (sourceChannels, blockSize);
    }

    render.mixBlock.setSize (sourceChannels, blockSize);
    render.silence.setSize (sourceChannels, blockSize);
    render.silence.clear();

    if (mix.selected)
        render.mixWriter = std::make_unique<ExportFileWriter> (mixPath, settings);

    for (size_t k = 0; k < numStems; ++k)
        render.stemWriters.push_back (
            stemSelected[k] ? std::make_unique<ExportFileWriter> (stemFiles[k], settings) : nullptr);

    if (isNiStem && numStems < NiStemTool::numStems)
    {
        const auto silentFile = parts.reserveSilentIn (mixPath.getParentDirectory());
        render.silentWriter = std::make_unique<ExportFileWriter> (silentFile, settings);

        while (stemFiles.size() < (size_t)NiStemTool::numStems)
            stemFiles.push_back (silentFile);
    }

    std::vector<ExportFileWriter*> queuedFiles;

    const auto queueFile = [&] (ExportFileWriter* writer, const juce::AudioBuffer<float>& source)
    {
        if (writer == nullptr)
            return;

        queuedFiles.push_back (writer);
        render.queuedSources.push_back (&source);
    };

    queueFile (render.mixWriter.get(), render.mixBlock);

    for (size_t k = 0; k < numStems; ++k)
        queueFile (render.stemWriters[k].get(), render.stemBlocks[k]);

    queueFile (render.silentWriter.get(), render.silence);
    render.queue = std::make_unique<ExportWriteQueue> (queuedFiles, sourceChannels, blockSize);

    for (int position = 0; position < length; position += blockSize)
    {
        if (isCancelled())
            return Outcome::cancelled;

        setProgress ((double)position / (double)length * renderShare);

        if (! renderBlock (render, juce::jmin (blockSize, length - position)))
            return Outcome::cancelled;
    }

    render.queue->drain();
    render.queue.reset();
    setProgress (renderShare);

    if (render.mixWriter != nullptr)
        render.mixWriter->finish();

    addProgress (isNiStem ? niStemMixShare : mixShare);

    for (auto& writer : render.stemWriters)
    {
        if (writer != nullptr)
            writer->finish();

        addProgress (numStems > 0 ? stemsShare / (double)numStems : 0.0);
    }

    if (render.silentWriter != nullptr)
        render.silentWriter->finish();

    // The last point of return: from here on the files are put in place.
    if (isCancelled())
        return Outcome::cancelled;

    for (auto* writer : {render.mixWriter.get(), render.silentWriter.get()})
        if (writer != nullptr)
            writer->commit();

    for (auto& writer : render.stemWriters)
        if (writer != nullptr)
            writer->commit();

    if (isNiStem)
    {
        parts.keep = true;
        const NiStemTool tool (session::getPrivateTempFolder(), niStemTool);
        const NiStemTool::StemFiles toolStems{stemFiles[0], stemFiles[1], stemFiles[2], stemFiles[3]};

        // Stop asks the tool to finish; closing the program stops it.
        const auto shouldAbort = []
        {
            auto* thread = juce::Thread::getCurrentThread();
            return thread != nullptr && thread->threadShouldExit();
        };

        if (! tool.createNiStem (mix.file, mixPath, toolStems, shouldAbort))
        {
            parts.keep = false;
            return Outcome::cancelled;
        }

        deleteTempWav (mixPath);

        for (const auto& part : toolStems)
            deleteTempWav (part);

        addProgress (niStemAssemblyShare);
    }

    setProgress (1.0);
    return Outcome::written;
}

bool SourceMixerExporter::renderBlock (Render& render, int numSamples)
{
    const auto channels = render.numChannels;

    // The processor may want more than one block before it gives a whole one back.
    for (;;)
    {
        auto view = readSources (numSamples, channelBuffers);

        if (processor->process (view, true, render.strengths))
            break;

        if (isCancelled())
            return false;
    }

    readPosition = readPosition.load() + numSamples;
    render.mixBlock.clear();

    for (size_t k = 0; k < render.stemBlocks.size(); ++k)
    {
        auto& block = render.stemBlocks[k];
        const auto gain = render.gains[k];

        for (int c = 0; c < channels; ++c)
        {
            // The original's channels come first in the processed layout.
            const auto* processed = channelBuffers[(size_t)channels * (k + 1) + (size_t)c].data();

            if (gain == 1.0f)
                block.copyFrom (c, 0, processed, numSamples);
            else if (gain == 0.0f)
                block.clear (c, 0, numSamples);
            else
                block.copyFrom (c, 0, processed, numSamples, gain);

            if (render.inMix[k])
                render.mixBlock.addFrom (c, 0, block, c, 0, numSamples);
        }
    }

    auto& slot = render.queue->acquire();

    for (size_t i = 0; i < slot.size(); ++i)
        for (int c = 0; c < channels; ++c)
            slot[i].copyFrom (c, 0, *render.queuedSources[i], c, 0, numSamples);

    render.queue->push (numSamples);
    return true;
}

} // namespace model
