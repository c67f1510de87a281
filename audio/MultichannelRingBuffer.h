#pragma once

#include "audio/RingBuffer.h"
#include "audio/vesp/MultichannelAudioBuffer.h"

/** One RingBuffer per channel, all of the same capacity and moved in step.

    Used by the strength processor to bridge the host's block size and the
    spectral filter's.
*/
class MultichannelRingBuffer
{
public:
    MultichannelRingBuffer (std::uint32_t capacity, std::uint8_t channelCount);
    virtual ~MultichannelRingBuffer() = default;

    /** Pushes count samples of every block channel into the ring of the same index.

        Stops at the first ring that refuses and gives false; the rings are always
        moved in step, so a refusal can only happen before anything moved. A block
        with fewer channels than rings, or fewer than count frames, is refused.
    */
    bool push (const vesp::MultichannelAudioBuffer& block, std::uint32_t count);

    /** Pops count samples of every ring into the block channel of the same index, same stop rule. */
    bool pop (vesp::MultichannelAudioBuffer& block, std::uint32_t count);

    void clear() noexcept;

    RingBuffer& getChannel (std::uint8_t channel) noexcept { return rings[channel]; }
    std::uint8_t getChannelCount() const noexcept { return static_cast<std::uint8_t> (rings.size()); }

private:
    bool fits (const vesp::MultichannelAudioBuffer& block, std::uint32_t count) const noexcept;

    std::vector<RingBuffer> rings;
};
