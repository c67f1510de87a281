#pragma once

#include <cstdint>
#include <vector>

namespace vesp
{

/** A block of samples for several channels, all of the same length, owned by value.

    The unit handed between the de-bleed rings, the spectral filter and the
    strength processor.
*/
class MultichannelAudioBuffer
{
public:
    MultichannelAudioBuffer (std::uint32_t frameCount, std::uint8_t channelCount);

    std::uint8_t getChannelCount() const noexcept;
    std::uint32_t getFrameCount() const noexcept;

    float* getChannel (std::uint8_t channel) noexcept;
    const float* getChannel (std::uint8_t channel) const noexcept;

private:
    std::vector<std::vector<float>> channels;
};

} // namespace vesp
