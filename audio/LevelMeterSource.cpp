/*
 * Reduces each channel of a block to a peak and a mean square, then folds these into the atomics
 * that the getters load. Each value is published on its own, so a reader may briefly see a new
 * peak beside an older RMS. A channel index outside the fixed array reads as 0 or false.
 */
#include "audio/LevelMeterSource.h"

#include <cmath>

namespace FFAU
{

void LevelMeterSource::measureBlock (const juce::AudioBuffer<float>& buffer)
{
    measureBlockAt (buffer, juce::Time::getMillisecondCounter());
}

void LevelMeterSource::measureBlockAt (const juce::AudioBuffer<float>& buffer, juce::uint32 now)
{
    const auto count = juce::jmin (buffer.getNumChannels(), maxChannels);

    for (int c = 0; c < count; ++c)
        measureChannel (channels[(size_t)c], buffer.getReadPointer (c), buffer.getNumSamples(), now);

    numChannels = count;
}

void LevelMeterSource::measureChannel (Channel& channel, const float* samples, int numSamples,
                                       juce::uint32 now)
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto magnitude = std::abs (samples[i]);
        peak = juce::jmax (peak, magnitude);
        sumOfSquares += static_cast<double> (samples[i]) * samples[i];
    }

    // An empty block counts as silence, which also avoids dividing by zero.
    const auto meanSquare = numSamples > 0 ? static_cast<float> (sumOfSquares / numSamples) : 0.0f;
    channel.meanSquares[(size_t)channel.nextSquare] = meanSquare;
    // The next slot is always the oldest, so overwriting it slides the window; after index 7 comes
    // 0.
    channel.nextSquare = (channel.nextSquare + 1) % rmsWindowBlocks;

    float windowSum = 0.0f;
    for (auto value : channel.meanSquares)
        windowSum += value;

    // The divisor is the whole window even before it has filled: one first block of constant 1.0
    // gives sqrt (1 / 8), about 0.35.
    channel.rms = std::sqrt (windowSum / rmsWindowBlocks);

    // Unsigned subtraction survives the counter's wrap: held since 0xFFFFFFF0 and now 0x10 gives
    // 32 ms.
    const auto holdExpired = now - channel.heldSince.load() >= (juce::uint32)holdMs.load();

    // An equal peak restarts the hold too; once it has expired, even a lower peak replaces the
    // held one.
    if (peak >= channel.heldPeak.load() || holdExpired)
    {
        channel.heldPeak = peak;
        channel.heldSince = now;
    }

    if (peak > channel.overallPeak.load())
        channel.overallPeak = peak;

    if (peak >= 1.0f)
        channel.clipped = true;
}

float LevelMeterSource::getMaxLevel (int channel) const noexcept
{
    return isValid (channel) ? channels[(size_t)channel].heldPeak.load() : 0.0f;
}

float LevelMeterSource::getMaxOverallLevel (int channel) const noexcept
{
    return isValid (channel) ? channels[(size_t)channel].overallPeak.load() : 0.0f;
}

float LevelMeterSource::getRMSLevel (int channel) const noexcept
{
    return isValid (channel) ? channels[(size_t)channel].rms.load() : 0.0f;
}

bool LevelMeterSource::getClipFlag (int channel) const noexcept
{
    return isValid (channel) && channels[(size_t)channel].clipped.load();
}

void LevelMeterSource::clearClipFlag (int channel) noexcept
{
    if (isValid (channel))
        channels[(size_t)channel].clipped = false;
}

void LevelMeterSource::clearAllClipFlags() noexcept
{
    for (auto& channel : channels)
        channel.clipped = false;
}

void LevelMeterSource::clearMaxOverallLevels() noexcept
{
    for (auto& channel : channels)
        channel.overallPeak = 0.0f;
}

} // namespace FFAU
