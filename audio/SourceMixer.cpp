#include "audio/SourceMixer.h"

#include <algorithm>

#include "audio/StrengthProcessor.h"
#include "foundation/text/ParseInt.h"
#include "foundation/tree/Identifiers.h"

namespace model
{

namespace
{
/** A loop's start is kept from a little earlier: the transport's conversion between the
    device's rate and the sources' may land a few samples before it. */
constexpr juce::int64 loopStartMargin = 256;

/** Sources of more channels are heard through their first two: the output is stereo. */
constexpr int maxChannelsPerSource = 2;

constexpr int prepareReadAheadTimeoutMs = 2000;

std::shared_ptr<juce::AudioFormatReader> lockReader (const ProjectSources& sources, size_t index)
{
    if (index >= sources.readers.size())
        throw std::bad_weak_ptr();

    // Throws std::bad_weak_ptr for a reader the project has already released.
    return std::shared_ptr<juce::AudioFormatReader> (sources.readers[index]);
}

bool isSameReader (const std::weak_ptr<juce::AudioFormatReader>& a,
                   const std::weak_ptr<juce::AudioFormatReader>& b)
{
    return ! a.owner_before (b) && ! b.owner_before (a);
}
} // namespace

SourceMixer::SourceMixer() : SourceMixer (Reading::ahead) {}

SourceMixer::SourceMixer (Reading readingMode)
    : reading (readingMode), processor (std::make_unique<strength::StrengthProcessor>())
{
}

SourceMixer::~SourceMixer()
{
    clearSources();
}

void SourceMixer::setSources (const ProjectSources& sources)
{
    stopReading();
    loaded = false;

    const auto originalNode = KovraValueTree::getChild (sources.project, ids::originalTrack);
    std::vector<std::shared_ptr<juce::AudioFormatReader>> readers{lockReader (sources, 0)};
    auto original = std::make_unique<OriginalSource> (*readers.back());
    original->bind (originalNode);

    std::vector<std::unique_ptr<StemSource>> stems;

    try
    {
        const auto selected = KovraValueTree::getString (sources.project.tree, ids::selectedSeparation);

        if (selected != "-1")
        {
            // Node types carry the decimal type: the text itself may be written another way.
            const auto separationHandle =
                KovraValueTree::withIndexPrefix (sources.project, text::parseInt (selected));
            const auto separationNode = KovraValueTree::getChild (separationHandle, ids::separation);
            const auto count = KovraValueTree::getInt (separationNode, ids::trackCount);

            for (int i = 0; i < count; ++i)
            {
                const auto stemHandle = KovraValueTree::withIndexPrefix (separationHandle, i);
                const auto stemNode = KovraValueTree::getChild (stemHandle, ids::stemTrack);
                readers.push_back (lockReader (sources, (size_t)i + 1));
                stems.push_back (std::make_unique<StemSource> (*readers.back()));
                stems.back()->bind (stemNode);
            }
        }

        // Refused here rather than when the device prepares the mixer, which may be on its thread.
        strength::StrengthProcessor::checkLayout (
            (std::uint64_t)juce::jmin (original->getNumChannels(), maxChannelsPerSource), stems.size());
    }
    catch (...)
    {
        // What was set up stays, but a project that is only partly there is not loaded.
        installSources (std::move (original), std::move (stems), std::move (readers));
        throw;
    }

    installSources (std::move (original), std::move (stems), std::move (readers));
    currentSources = sources;
    loaded = true;
}

bool SourceMixer::isLoadedFrom (const ProjectSources& sources) const
{
    if (! loaded || ! (sources.project.tree == currentSources.project.tree) ||
        sources.readers.size() != currentSources.readers.size())
        return false;

    for (size_t i = 0; i < sources.readers.size(); ++i)
        if (! isSameReader (sources.readers[i], currentSources.readers[i]))
            return false;

    return true;
}

ProjectSources SourceMixer::getLoadedSources() const
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;
    return loaded ? currentSources : ProjectSources{};
}

void SourceMixer::installSources (std::unique_ptr<OriginalSource> original,
                                  std::vector<std::unique_ptr<StemSource>> stems,
                                  std::vector<std::shared_ptr<juce::AudioFormatReader>> readers)
{
    {
        const juce::ScopedLock sl (lock);

        totalLength = original->getTotalLength();
        sourceSampleRate = original->getSampleRate();
        std::swap (originalSource, original);
        std::swap (stemSources, stems);
        std::swap (readersInUse, readers);

        // The buffers and the processor were laid out for the old sources; the next
        // prepareToPlay lays them out again.
        prepared = false;
    }

    // The old sources go before the readers they read, and outside the lock.
    original.reset();
    stems.clear();
}

void SourceMixer::clearSources()
{
    stopReading();

    std::unique_ptr<OriginalSource> original;
    std::vector<std::unique_ptr<StemSource>> stems;
    std::vector<std::shared_ptr<juce::AudioFormatReader>> readers;

    {
        const juce::ScopedLock sl (lock);
        loaded = false;
        prepared = false;
        currentSources = {};
        totalLength = -1;
        sourceSampleRate = 0.0;
        std::swap (originalSource, original);
        std::swap (stemSources, stems);
        std::swap (readersInUse, readers);
    }

    original.reset();
    stems.clear();
}

int SourceMixer::getNumProcessingChannels() const noexcept
{
    return (static_cast<int> (stemSources.size()) + 1) * numChannels.load();
}

void SourceMixer::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    stopReading();

    // Planning may wait for the planner: never with the lock held, which the audio thread would
    // wait for.
    strength::StrengthProcessor::makeTransformPlans();

    {
        const juce::ScopedLock sl (lock);
        prepared = false;

        if (loaded)
        {
            originalSource->prepareToPlay (samplesPerBlockExpected, sampleRate);

            for (auto& stem : stemSources)
                stem->prepareToPlay (samplesPerBlockExpected, sampleRate);
        }

        const auto channels = originalSource != nullptr
                                  ? juce::jmin (originalSource->getNumChannels(), maxChannelsPerSource)
                                  : 0;
        numChannels = channels;

        if (channels == 0 || samplesPerBlockExpected <= 0)
            return;

        const auto numStems = stemSources.size();
        processor->prepare ({sampleRate, (juce::uint32)samplesPerBlockExpected, (juce::uint32)channels},
                            static_cast<juce::uint8> (numStems));

        blockSize = samplesPerBlockExpected;
        latency = static_cast<int> (processor->getLatency());

        channelBuffers.assign ((size_t)getNumProcessingChannels(),
                               std::vector<float> ((size_t)(2 * samplesPerBlockExpected)));
        channelPointers.clear();

        for (auto& buffer : channelBuffers)
            channelPointers.push_back (buffer.data());

        strengths = std::make_shared<std::vector<double>> (numStems, 1.0);
        stemBlocks.assign (numStems, {});
    }

    if (! loaded)
        return;

    // The reader starts while the audio thread finds the mixer unprepared, so the two never
    // meet before the lock hands the read-ahead over.
    if (reading == Reading::direct)
    {
        originalSource->setNextReadPosition (getPrimingStart());

        for (auto& stem : stemSources)
            stem->setNextReadPosition (getPrimingStart());
    }
    else
    {
        startReading();
        readAhead.waitUntilAvailable (framesNeededAfterJump(), prepareReadAheadTimeoutMs);
    }

    const juce::ScopedLock sl (lock);
    prepared = true;
    needsPriming = true;
    primeProcessor();
}

void SourceMixer::releaseResources()
{
    stopReading();

    const juce::ScopedLock sl (lock);

    if (loaded)
    {
        originalSource->releaseResources();

        for (auto& stem : stemSources)
            stem->releaseResources();
    }

    prepared = false;
    channelBuffers.clear();
    channelPointers.clear();
    processor->release();
}

void SourceMixer::startReading()
{
    if (reading != Reading::ahead || originalSource == nullptr)
        return;

    std::vector<juce::PositionableAudioSource*> sources{originalSource.get()};

    for (auto& stem : stemSources)
        sources.push_back (stem.get());

    readAhead.start (std::move (sources), numChannels, getPrimingStart(), framesNeededAfterJump());
    setLoopStart (loopStartSeconds);
}

void SourceMixer::stopReading()
{
    readAhead.stop();
}

int SourceMixer::getPrimingHistory() const noexcept
{
    // The latency plus one block always covers a whole filter frame.
    return latency + blockSize;
}

juce::int64 SourceMixer::getPrimingStart() const noexcept
{
    return readPosition.load() - getPrimingHistory();
}

int SourceMixer::framesNeededAfterJump() const noexcept
{
    return latency + getPrimingHistory() + 4 * blockSize;
}

juce::int64 SourceMixer::toSamples (double seconds) const noexcept
{
    return static_cast<juce::int64> (seconds * sourceSampleRate.load());
}

void SourceMixer::setLoopStart (double seconds)
{
    loopStartSeconds = seconds;
    const auto slotStart = toSamples (seconds) - getPrimingHistory() - loopStartMargin;
    readAhead.setLoopStart (seconds >= 0.0 ? std::max<juce::int64> (0, slotStart) : -1);
}

bool SourceMixer::waitForReadAhead (int timeoutMs)
{
    if (reading != Reading::ahead || ! readAhead.isReading())
        return true;

    return readAhead.waitUntilAvailable (framesNeededAfterJump(), timeoutMs);
}

void SourceMixer::setNextReadPosition (juce::int64 newPosition)
{
    const juce::ScopedLock sl (lock);

    if (! loaded)
        return;

    readPosition = newPosition;

    // Unprepared, the position waits for the next prepareToPlay, which starts there.
    if (! prepared)
        return;

    if (reading == Reading::ahead)
    {
        readAhead.seek (getPrimingStart());
    }
    else
    {
        originalSource->setNextReadPosition (getPrimingStart());

        for (auto& stem : stemSources)
            stem->setNextReadPosition (getPrimingStart());
    }

    // The processor still holds the audio before the jump; it is primed again
    // before the next block, from memory, without waiting for the disk here.
    needsPriming = true;

    if (reading == Reading::direct)
        primeProcessor();
}

juce::int64 SourceMixer::getNextReadPosition() const
{
    return loaded ? readPosition.load() : 0;
}

juce::int64 SourceMixer::getTotalLength() const
{
    return loaded ? totalLength.load() : -1;
}

double SourceMixer::getSampleRate() const noexcept
{
    return sourceSampleRate.load();
}

bool SourceMixer::gainsModified() const
{
    const juce::ScopedLock sl (lock);

    if (stemSources.size() < 2)
        return false;

    const auto first = stemSources.front()->getCurrentGain();

    for (auto& stem : stemSources)
        if (! (stem->getCurrentGain() == first)) // a NaN gain differs from everything
            return true;

    return false;
}

juce::AudioBuffer<float> SourceMixer::channelView (int numSamples)
{
    return {channelPointers.data(), static_cast<int> (channelPointers.size()), numSamples};
}

bool SourceMixer::fetch (int numSamples)
{
    if (reading == Reading::ahead)
        return readAhead.read (channelPointers.data(), numSamples);

    readSources (numSamples, channelBuffers);
    return true;
}

juce::AudioBuffer<float> SourceMixer::readSources (int numSamples, std::vector<std::vector<float>>& buffers)
{
    const auto channels = numChannels.load();
    std::vector<float*> pointers;

    for (auto& buffer : buffers)
        pointers.push_back (buffer.data());

    const auto readInto = [&] (juce::AudioSource& source, size_t firstChannel)
    {
        juce::AudioBuffer<float> view (pointers.data() + firstChannel, channels, numSamples);
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&view, 0, numSamples));
    };

    if (originalSource != nullptr && channels > 0)
    {
        readInto (*originalSource, 0);

        for (size_t k = 0; k < stemSources.size(); ++k)
            readInto (*stemSources[k], (size_t)channels * (k + 1));
    }

    return {pointers.data(), static_cast<int> (pointers.size()), numSamples};
}

bool SourceMixer::primeProcessor()
{
    if (! prepared)
        return false;

    const auto toDiscard = latency + getPrimingHistory();

    if (reading == Reading::ahead && readAhead.getAvailable() < toDiscard + 2 * blockSize)
        return false;

    updateStrengths();
    processor->reset();

    // The processor is fed from a little before the read position, de-bleeding as in play,
    // and its output is dropped up to the read position: every filter frame that reaches the
    // first block heard then holds the project's own audio and its masks, never what the
    // processor held before the jump. Its rings take a few blocks at a time, so the audio
    // goes in block by block; the output dropped must add up exactly.
    for (int dropped = 0; dropped < toDiscard;)
    {
        const auto chunk = juce::jmin (blockSize.load(), toDiscard - dropped);

        if (! fetch (chunk))
        {
            readAhead.seek (getPrimingStart());
            return false;
        }

        auto view = channelView (chunk);

        if (processor->process (view, true, strengths))
            dropped += chunk;
    }

    needsPriming = false;
    return true;
}

void SourceMixer::updateStrengths() noexcept
{
    for (size_t i = 0; i < stemSources.size(); ++i)
        (*strengths)[i] = stemSources[i]->getStrengthFactor();
}

bool SourceMixer::processChunk (int numSamples)
{
    for (;;)
    {
        if (! fetch (numSamples))
            return false;

        auto view = channelView (numSamples);

        if (processor->process (view, true, strengths))
            return true;
    }
}

void SourceMixer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const juce::ScopedLock sl (lock);

    if (! loaded)
        return;

    info.clearActiveBufferRegion();

    if (! prepared)
        return;

    updateStrengths();

    // Until the audio of a new position has been read, the block stays silent and
    // the position stays, so playback resumes exactly where it was asked to.
    if (needsPriming && ! primeProcessor())
        return;

    const auto originalHeard = originalSource->isActivated();

    for (size_t i = 0; i < stemSources.size(); ++i)
    {
        auto& stem = *stemSources[i];

        // A stem that is not heard keeps its pending ramp for when it is.
        auto& block = stemBlocks[i];
        block.heard = ! originalHeard && stem.isActivated();

        if (block.heard)
            std::tie (block.startGain, block.endGain) = stem.takeGains();
    }

    int done = 0;

    while (done < info.numSamples)
    {
        const auto chunk = juce::jmin (blockSize.load(), info.numSamples - done);

        if (! processChunk (chunk))
            break;

        mixChunk (info, done, chunk, originalHeard);
        done += chunk;
    }

    readPosition = readPosition.load() + done;
}

void SourceMixer::mixChunk (const juce::AudioSourceChannelInfo& info, int offset, int numSamples,
                            bool originalHeard)
{
    const auto channels = numChannels.load();
    const auto outputs = juce::jmin (channels, info.buffer->getNumChannels());
    const auto start = info.startSample + offset;

    if (originalHeard)
    {
        for (int c = 0; c < outputs; ++c)
            info.buffer->copyFrom (c, start, channelPointers[(size_t)c], numSamples);

        return;
    }

    const auto blockLength = static_cast<float> (info.numSamples);

    for (size_t i = 0; i < stemSources.size(); ++i)
    {
        const auto& block = stemBlocks[i];

        if (! block.heard)
            continue;

        const auto step = (block.endGain - block.startGain) / blockLength;
        const auto from = block.startGain + step * static_cast<float> (offset);
        const auto to = block.startGain + step * static_cast<float> (offset + numSamples);

        for (int c = 0; c < outputs; ++c)
        {
            const auto* processed = channelPointers[(size_t)channels * (i + 1) + (size_t)c];

            if (block.startGain == block.endGain)
                info.buffer->addFrom (c, start, processed, numSamples, block.endGain);
            else
                info.buffer->addFromWithRamp (c, start, processed, numSamples, from, to);
        }
    }
}

} // namespace model
