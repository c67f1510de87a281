#pragma once

#include "audio/vesp/AlignedArray.h"

#include <cstdint>

namespace vesp
{

/** The filter's rings: incoming samples until a frame is complete, synthesised samples until a
    whole block can be given back.

    All channels move in step, so one set of positions serves them all. Writes
    that do not fit are refused rather than overwriting samples not yet read.
*/
class MultichannelRingBuffer
{
public:
    MultichannelRingBuffer (std::uint8_t channelCount, std::size_t capacity);

    /** Appends count zeros to every channel; false when they do not fit. */
    bool writeSilence (std::size_t count);

    /** Appends count samples of sources[channel] to every channel; false when they do not fit. */
    bool write (const float* const* sources, std::size_t count);

    /** Moves the oldest count samples of every channel to destinations[channel]; false when fewer are held.
     */
    bool read (float* const* destinations, std::size_t count);

    /** The oldest samples of one channel as they lie in the ring: the first run, then the second,
        which is empty unless they wrap around the ring's end. */
    struct Runs
    {
        const float* first;
        std::size_t firstCount;
        const float* second;
        std::size_t secondCount;
    };

    /** The oldest count samples of one channel, left in place; count must not exceed getStoredCount(). */
    Runs peek (std::uint8_t channel, std::size_t count) const noexcept;

    /** Copies the oldest count samples of one channel to destination and leaves them in the ring;
        count must not exceed getStoredCount(). */
    void copy (std::uint8_t channel, std::size_t count, float* destination) const noexcept;

    /** Drops the oldest count samples of every channel; false when fewer are held. */
    bool skip (std::size_t count) noexcept;

    std::size_t getStoredCount() const noexcept { return storedCount; }
    std::size_t getCapacity() const noexcept { return capacity; }

private:
    float* channelStart (std::uint8_t channel) noexcept { return storage.data() + channel * capacity; }
    const float* channelStart (std::uint8_t channel) const noexcept
    {
        return storage.data() + channel * capacity;
    }

    std::uint8_t channelCount;
    std::size_t capacity;
    std::size_t writePosition = 0;
    std::size_t readPosition = 0;
    std::size_t storedCount = 0;
    AlignedArray<float> storage;
};

} // namespace vesp
