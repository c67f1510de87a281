#include "audio/vesp/AbstractFilter.h"

#include <algorithm>

namespace vesp
{

/** Per-channel working buffers of one frame, made at set-up. */
struct AbstractFilter::Impl
{
    Impl (std::uint8_t channels, std::uint32_t frameSize, std::uint32_t hop) : timeFrame (frameSize)
    {
        for (std::uint8_t c = 0; c < channels; ++c)
        {
            outputFrames.emplace_back (hop);
            spectra.emplace_back (frameSize / 2 + 1);
        }

        for (std::uint8_t c = 0; c < channels; ++c)
        {
            outputFramePointers.push_back (outputFrames[c].data());
            spectrumPointers.push_back (spectra[c].data());
        }

        blockPointers.resize (channels);
        offsetPointers.resize (channels);
    }

    // One windowed frame at a time goes straight into its transform, so it stays in the cache.
    AlignedArray<float> timeFrame;
    std::vector<AlignedArray<float>> outputFrames;
    std::vector<AlignedArray<std::complex<float>>> spectra;

    // Built once so that a frame hands its spectra over without allocating.
    std::vector<float*> outputFramePointers;
    std::vector<std::complex<float>*> spectrumPointers;
    std::vector<float*> blockPointers;
    std::vector<float*> offsetPointers;
};

AbstractFilter::AbstractFilter() = default;
AbstractFilter::~AbstractFilter() = default;

void AbstractFilter::init (std::uint8_t newChannelCount, std::uint32_t newFftSize, std::uint32_t newOverlap,
                           std::error_code& status, std::uint8_t newWindowType)
{
    fftSize = newFftSize;
    windowType = newWindowType;
    overlap = newOverlap;
    channelCount = newChannelCount;

    impl.reset();
    buffers.reset();
    inputRing.reset();
    outputRing.reset();

    if (newOverlap >= newFftSize)
    {
        status = std::make_error_code (std::errc::invalid_argument);
        return;
    }

    auto newImpl = std::make_shared<FilterImpl>();
    newImpl->init (fftSize, overlap, windowType, channelCount, status);

    if (status)
        return;

    impl = std::move (newImpl);
    buffers = std::make_shared<Impl> (channelCount, fftSize, fftSize - overlap);
    restart();
}

void AbstractFilter::setBlockSize (std::uint32_t newBlockSize, std::error_code& status)
{
    if (newBlockSize == 0 || newBlockSize > maximumBlockSize)
    {
        status = std::make_error_code (std::errc::invalid_argument);
        return;
    }

    status.clear();
    blockSize = newBlockSize;

    if (impl == nullptr)
        return;

    restart();
}

void AbstractFilter::setUnchangedChannels (std::uint8_t count)
{
    unchangedChannels = count;

    if (impl != nullptr)
        restart();
}

std::uint32_t AbstractFilter::getFftSize() const noexcept
{
    return impl != nullptr ? impl->getFftSize() : 0;
}

std::uint32_t AbstractFilter::getLatency() const
{
    const auto hop = fftSize - overlap;

    if (blockSize == 0 || hop == 0)
        return 0;

    return hop % blockSize != 0 ? std::max (fftSize, blockSize) : fftSize - blockSize;
}

void AbstractFilter::restart()
{
    // The input ring starts with `overlap` zeros, so the first real sample lies
    // where every frame that covers it exists and overlap-add restores it fully.
    // The output ring starts with the zeros that make up the rest of the
    // latency; with that lead a whole block is always ready when one is read.
    // Before a block is written the input ring holds less than one frame, and
    // the output ring never holds more than latency + block + hop - frame.
    const auto hop = static_cast<std::size_t> (fftSize - overlap);
    const auto latency = static_cast<std::size_t> (getLatency());
    const auto inputCapacity = static_cast<std::size_t> (fftSize) + blockSize;
    const auto outputCapacity = latency + blockSize + hop - fftSize;

    inputRing = std::make_shared<MultichannelOverlapRingBuffer> (
        channelCount, fftSize, static_cast<std::uint32_t> (hop), inputCapacity);
    outputRing = std::make_shared<MultichannelRingBuffer> (channelCount, outputCapacity);

    inputRing->writeSilence (overlap);
    outputRing->writeSilence (latency - overlap);
    impl->clearTails();
    onSetup();
}

bool AbstractFilter::isSetUp() const noexcept
{
    return impl != nullptr && inputRing != nullptr && outputRing != nullptr;
}

bool AbstractFilter::processBlock (MultichannelAudioBuffer& block)
{
    if (! isSetUp() || block.getChannelCount() != channelCount)
        return false;

    for (std::uint8_t c = 0; c < channelCount; ++c)
        buffers->blockPointers[c] = block.getChannel (c);

    return processChannels (buffers->blockPointers.data(), block.getFrameCount());
}

bool AbstractFilter::processChannels (float* const* channels, std::uint32_t frameCount)
{
    if (! isSetUp() || frameCount != blockSize)
        return false;

    if (channelCount == 0)
        return true;

    if (! inputRing->write (channels, blockSize))
    {
        jassertfalse; // the ring sizes above rule this out
        return false;
    }

    // What the output ring holds comes first; then frames go straight to the caller's channels while
    // they fit, and only the rest waits in the ring. The input is in the input ring by now, so the
    // channels can be overwritten.
    const auto hop = fftSize - overlap;
    auto filled =
        static_cast<std::uint32_t> (std::min<std::size_t> (outputRing->getStoredCount(), blockSize));
    outputRing->read (channels, filled);

    while (inputRing->hasFrame())
    {
        if (filled + hop <= blockSize && outputRing->getStoredCount() == 0)
        {
            processFrame (offsetChannels (channels, filled));
            filled += hop;
            continue;
        }

        processFrame (buffers->outputFramePointers.data());

        if (! outputRing->write (buffers->outputFramePointers.data(), hop))
        {
            jassertfalse; // restart() sizes the ring to take every hop
            return false;
        }
    }

    if (! outputRing->read (offsetChannels (channels, filled), blockSize - filled))
    {
        jassertfalse;
        for (std::uint8_t c = 0; c < channelCount; ++c)
            std::fill_n (channels[c], blockSize, 0.0f);

        return false;
    }

    return true;
}

float* const* AbstractFilter::offsetChannels (float* const* channels, std::uint32_t offset) noexcept
{
    for (std::uint8_t c = 0; c < channelCount; ++c)
        buffers->offsetPointers[c] = channels[c] + offset;

    return buffers->offsetPointers.data();
}

void AbstractFilter::processFrame (float* const* outputs)
{
    auto* frame = buffers->timeFrame.data();

    for (std::uint8_t c = 0; c < channelCount; ++c)
    {
        inputRing->copyFrame (c, frame, impl->getAnalysisWindow());
        impl->analyze (frame, buffers->spectrumPointers[c]);
    }

    processSpectrum (buffers->spectrumPointers, static_cast<unsigned int> (fftSize / 2 + 1));

    // An unchanged spectrum would only transform back into the samples it came from.
    const auto unchanged = std::min (unchangedChannels, channelCount);

    for (std::uint8_t c = 0; c < unchanged; ++c)
        inputRing->copyHop (c, outputs[c]);

    for (auto c = unchanged; c < channelCount; ++c)
        impl->synthesize (c, buffers->spectrumPointers[c], outputs[c]);

    inputRing->dropHop();
}

} // namespace vesp
