#include "audio/vesp/MultichannelOverlapRingBuffer.h"

#include "audio/vesp/VectorLoop.h"

#include <algorithm>
#include <juce_core/juce_core.h>

namespace vesp
{

namespace
{

KOVRA_VECTOR_LOOP void multiply (float* __restrict out, const float* __restrict a, const float* __restrict b,
                                 std::size_t count) noexcept
{
    for (std::size_t j = 0; j < count; ++j)
        out[j] = a[j] * b[j];
}

} // namespace

MultichannelOverlapRingBuffer::MultichannelOverlapRingBuffer (std::uint8_t channels, std::uint32_t size,
                                                              std::uint32_t hopSize, std::size_t ringCapacity)
    : channelCount (channels), frameSize (size), hop (hopSize), capacity (ringCapacity),
      storage (static_cast<std::size_t> (channels) * ringCapacity)
{
    // The owner sizes the ring to hold at least one frame, so it is never empty.
    jassert (capacity >= frameSize && frameSize > 0);
}

bool MultichannelOverlapRingBuffer::writeSilence (std::size_t count)
{
    if (count > capacity - storedCount)
        return false;

    for (std::uint8_t c = 0; c < channelCount; ++c)
    {
        auto* ring = channelStart (c);
        const auto firstPart = std::min (count, capacity - writePosition);
        std::fill_n (ring + writePosition, firstPart, 0.0f);
        std::fill_n (ring, count - firstPart, 0.0f);
    }

    writePosition = (writePosition + count) % capacity;
    storedCount += count;
    return true;
}

bool MultichannelOverlapRingBuffer::write (const float* const* sources, std::size_t count)
{
    if (count > capacity - storedCount)
        return false;

    for (std::uint8_t c = 0; c < channelCount; ++c)
    {
        auto* ring = channelStart (c);
        const auto* source = sources[c];
        const auto firstPart = std::min (count, capacity - writePosition);
        std::copy_n (source, firstPart, ring + writePosition);
        std::copy_n (source + firstPart, count - firstPart, ring);
    }

    writePosition = (writePosition + count) % capacity;
    storedCount += count;
    return true;
}

void MultichannelOverlapRingBuffer::copyFrame (std::uint8_t channel, float* frame,
                                               const float* window) const noexcept
{
    // Windowing on the way out saves a second pass over every frame.
    const auto* ring = channelStart (channel);
    const auto firstPart = std::min<std::size_t> (frameSize, capacity - readPosition);
    multiply (frame, ring + readPosition, window, firstPart);
    multiply (frame + firstPart, ring, window + firstPart, frameSize - firstPart);
}

void MultichannelOverlapRingBuffer::copyHop (std::uint8_t channel, float* destination) const noexcept
{
    const auto* ring = channelStart (channel);
    const auto firstPart = std::min<std::size_t> (hop, capacity - readPosition);
    std::copy_n (ring + readPosition, firstPart, destination);
    std::copy_n (ring, hop - firstPart, destination + firstPart);
}

bool MultichannelOverlapRingBuffer::dropHop() noexcept
{
    if (! hasFrame())
        return false;

    readPosition = (readPosition + hop) % capacity;
    storedCount -= hop;
    return true;
}

} // namespace vesp
