/*
 * Cuts a continuous stream into overlapping windowed frames by reading a whole frame but dropping
 * only one hop, so the next frame starts with the samples both share. For each frame, the copies
 * for all channels must come before the one dropHop(), since that moves every channel on.
 */
#include "audio/vesp/MultichannelOverlapRingBuffer.h"

#include "audio/vesp/VectorLoop.h"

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
                                                              std::uint32_t hopSize, std::size_t capacity)
    : frameSize (size), hop (hopSize), ring (channels, capacity)
{
    // The owner sizes the ring to hold at least one frame, so it is never empty.
    jassert (capacity >= frameSize && frameSize > 0);
}

bool MultichannelOverlapRingBuffer::writeSilence (std::size_t count)
{
    return ring.writeSilence (count);
}

bool MultichannelOverlapRingBuffer::write (const float* const* sources, std::size_t count)
{
    return ring.write (sources, count);
}

void MultichannelOverlapRingBuffer::copyFrame (std::uint8_t channel, float* frame,
                                               const float* window) const noexcept
{
    // Windowing on the way out saves a second pass over every frame.
    const auto runs = ring.peek (channel, frameSize);
    multiply (frame, runs.first, window, runs.firstCount);
    // The window carries on where the first run stopped: with a frame of 8 and 3 samples before
    // the ring's end, window[3] to window[7] weight the second run.
    multiply (frame + runs.firstCount, runs.second, window + runs.firstCount, runs.secondCount);
}

void MultichannelOverlapRingBuffer::copyHop (std::uint8_t channel, float* destination) const noexcept
{
    ring.copy (channel, hop, destination);
}

bool MultichannelOverlapRingBuffer::dropHop() noexcept
{
    // Testing for a frame first keeps a hop from being dropped while less than a whole frame is
    // held.
    return hasFrame() && ring.skip (hop);
}

} // namespace vesp
