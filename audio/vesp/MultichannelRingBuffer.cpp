/*
 * Keeps the channels one after another in a single array, each as a ring of capacity samples. Both
 * positions wrap at the end, and storedCount tells a full ring from an empty one when they are
 * equal. Counts are checked before anything changes, so a refused call leaves samples and
 * positions as they were.
 */
#include "audio/vesp/MultichannelRingBuffer.h"

#include <algorithm>
#include <juce_core/juce_core.h>

namespace vesp
{

MultichannelRingBuffer::MultichannelRingBuffer (std::uint8_t channels, std::size_t ringCapacity)
    : channelCount (channels), capacity (ringCapacity),
      storage (static_cast<std::size_t> (channels) * ringCapacity)
{
}

bool MultichannelRingBuffer::writeSilence (std::size_t count)
{
    // Comparing with the free space avoids adding count to storedCount, a sum that could overflow.
    if (count > capacity - storedCount)
        return false;

    for (std::uint8_t c = 0; c < channelCount; ++c)
    {
        auto* ring = channelStart (c);
        // With capacity 8, writePosition 6 and count 5, two samples go to 6 and 7, three to 0 to
        // 2, and writePosition becomes 3.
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

    // A ring of capacity 0 accepts a count of 0, and must not reach the division by zero.
    if (capacity > 0)
        writePosition = (writePosition + count) % capacity;

    storedCount += count;
    return true;
}

bool MultichannelRingBuffer::read (float* const* destinations, std::size_t count)
{
    if (count > storedCount)
        return false;

    // copy() leaves readPosition alone, so every channel reads the same span before skip() moves
    // on once for all.
    for (std::uint8_t c = 0; c < channelCount; ++c)
        copy (c, count, destinations[c]);

    return skip (count);
}

void MultichannelRingBuffer::copy (std::uint8_t channel, std::size_t count, float* destination) const noexcept
{
    const auto runs = peek (channel, count);
    std::copy_n (runs.first, runs.firstCount, destination);
    std::copy_n (runs.second, runs.secondCount, destination + runs.firstCount);
}

MultichannelRingBuffer::Runs MultichannelRingBuffer::peek (std::uint8_t channel,
                                                           std::size_t count) const noexcept
{
    jassert (count <= storedCount);
    const auto* ring = channelStart (channel);
    const auto firstCount = std::min (count, capacity - readPosition);
    return {ring + readPosition, firstCount, ring, count - firstCount};
}

bool MultichannelRingBuffer::skip (std::size_t count) noexcept
{
    if (count > storedCount)
        return false;

    if (capacity > 0)
        readPosition = (readPosition + count) % capacity;

    storedCount -= count;
    return true;
}

} // namespace vesp
