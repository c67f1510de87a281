/*
 * Moves a block by passing the same count to every ring in turn. The rings therefore stay equally
 * full, and the first ring's answer holds for the rest, provided none is moved on its own through
 * getChannel().
 */
#include "audio/MultichannelRingBuffer.h"

MultichannelRingBuffer::MultichannelRingBuffer (std::uint32_t capacity, std::uint8_t channelCount)
    : rings (channelCount, RingBuffer (capacity))
{
}

bool MultichannelRingBuffer::push (const vesp::MultichannelAudioBuffer& block, std::uint32_t count)
{
    // Tested before any ring moves, so a block that is too small leaves them all unchanged.
    // Without rings any block passes and the call succeeds with nothing copied.
    if (! fits (block, count))
        return false;

    for (std::size_t i = 0; i < rings.size(); ++i)
        if (! rings[i].push (block.getChannel (static_cast<std::uint8_t> (i)), count))
            return false;

    return true;
}

bool MultichannelRingBuffer::pop (vesp::MultichannelAudioBuffer& block, std::uint32_t count)
{
    if (! fits (block, count))
        return false;

    for (std::size_t i = 0; i < rings.size(); ++i)
        if (! rings[i].pop (block.getChannel (static_cast<std::uint8_t> (i)), count))
            return false;

    return true;
}

void MultichannelRingBuffer::clear() noexcept
{
    for (auto& ring : rings)
        ring.clear();
}

bool MultichannelRingBuffer::fits (const vesp::MultichannelAudioBuffer& block,
                                   std::uint32_t count) const noexcept
{
    // A block with fewer channels or frames than asked for would be read or
    // written past its end.
    return rings.empty() || (block.getChannelCount() >= rings.size() && block.getFrameCount() >= count);
}
