#include "audio/vesp/MultichannelRingBuffer.h"

#include <algorithm>

namespace vesp
{

MultichannelRingBuffer::MultichannelRingBuffer (std::uint8_t channels, std::size_t ringCapacity)
    : channelCount (channels), capacity (ringCapacity),
      storage (static_cast<std::size_t> (channels) * ringCapacity)
{
}

bool MultichannelRingBuffer::writeSilence (std::size_t count)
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

    if (capacity > 0)
        writePosition = (writePosition + count) % capacity;

    storedCount += count;
    return true;
}

bool MultichannelRingBuffer::write (const float* const* sources, std::size_t count)
{
    if (count > capacity - storedCount)
        return false;

    for (std::uint8_t c = 0; c < channelCount; ++c)
    {
        auto* ring = channelStart (c);
        const auto firstPart = std::min (count, capacity - writePosition);
        std::copy_n (sources[c], firstPart, ring + writePosition);
        std::copy_n (sources[c] + firstPart, count - firstPart, ring);
    }

    if (capacity > 0)
        writePosition = (writePosition + count) % capacity;

    storedCount += count;
    return true;
}

bool MultichannelRingBuffer::read (float* const* destinations, std::size_t count)
{
    if (count > storedCount)
        return false;

    for (std::uint8_t c = 0; c < channelCount; ++c)
    {
        const auto* ring = channelStart (c);
        auto* destination = destinations[c];
        const auto firstPart = std::min (count, capacity - readPosition);
        std::copy_n (ring + readPosition, firstPart, destination);
        std::copy_n (ring, count - firstPart, destination + firstPart);
    }

    if (capacity > 0)
        readPosition = (readPosition + count) % capacity;

    storedCount -= count;
    return true;
}

} // namespace vesp
