/*
 * Keeps each channel in a vector of its own, zeroed at construction and not resized by any method
 * here, so growth never moves the samples behind a pointer from getChannel().
 */
#include "audio/vesp/MultichannelAudioBuffer.h"

namespace vesp
{

MultichannelAudioBuffer::MultichannelAudioBuffer (std::uint32_t frameCount, std::uint8_t channelCount)
    : channels (channelCount, std::vector<float> (frameCount, 0.0f))
{
}

std::uint8_t MultichannelAudioBuffer::getChannelCount() const noexcept
{
    return static_cast<std::uint8_t> (channels.size());
}

std::uint32_t MultichannelAudioBuffer::getFrameCount() const noexcept
{
    // Without channels there is no front() to ask, hence the 0.
    return channels.empty() ? 0 : static_cast<std::uint32_t> (channels.front().size());
}

float* MultichannelAudioBuffer::getChannel (std::uint8_t channel) noexcept
{
    return channels[channel].data();
}

const float* MultichannelAudioBuffer::getChannel (std::uint8_t channel) const noexcept
{
    return channels[channel].data();
}

} // namespace vesp
