#pragma once

#include "audio/vesp/MultichannelRingBuffer.h"

#include <cstdint>

namespace vesp
{

/** Collects incoming samples of every channel and yields overlapping frames.

    Frames of frameSize samples are read hop samples apart. All channels move in
    step, so one set of positions serves them all.
*/
class MultichannelOverlapRingBuffer
{
public:
    MultichannelOverlapRingBuffer (std::uint8_t channelCount, std::uint32_t frameSize, std::uint32_t hop,
                                   std::size_t capacity);

    /** Appends count zeros to every channel; false when they do not fit. */
    bool writeSilence (std::size_t count);

    /** Appends count samples of sources[channel] to every channel; false when they do not fit. */
    bool write (const float* const* sources, std::size_t count);

    /** True when every channel holds at least one whole frame. */
    bool hasFrame() const noexcept { return ring.getStoredCount() >= frameSize; }

    /** Copies the oldest frame of one channel, multiplied by window, into frame; the frame stays.
        Call only while hasFrame(). */
    void copyFrame (std::uint8_t channel, float* frame, const float* window) const noexcept;

    /** Copies the first hop samples of the oldest frame of one channel, as they are, into destination.
        Call only while hasFrame(). */
    void copyHop (std::uint8_t channel, float* destination) const noexcept;

    /** Drops hop samples of every channel once their frames are read; false without a frame. */
    bool dropHop() noexcept;

    std::size_t getStoredCount() const noexcept { return ring.getStoredCount(); }

private:
    std::uint32_t frameSize;
    std::uint32_t hop;
    MultichannelRingBuffer ring;
};

} // namespace vesp
