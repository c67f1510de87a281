#pragma once

#include <array>
#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

namespace FFAU
{

/** Per-channel output levels measured on the audio thread and read by a meter display.

    measureBlock() is lock-free and allocation-free: every value a display
    reads is an atomic written by the measuring thread. The peak is held for
    the hold time before it follows the signal down again; the RMS level is
    averaged over the last few blocks; a clip flag latches once a sample
    reaches full scale until the display clears it.

    Displays keep the source by juce::WeakReference, so a source deleted first
    leaves them without one.
*/
class LevelMeterSource
{
public:
    /** The most channels measured; further channels of a block are ignored. */
    static constexpr int maxChannels = 8;

    /** How many recent blocks the RMS level averages. */
    static constexpr int rmsWindowBlocks = 8;

    static constexpr int defaultHoldMs = 500;

    LevelMeterSource() = default;

    /** Measures every channel of the buffer (whole length). Audio thread. */
    void measureBlock (const juce::AudioBuffer<float>& buffer);

    /** As measureBlock, at the given millisecond counter value, which times the peak hold. */
    void measureBlockAt (const juce::AudioBuffer<float>& buffer, juce::uint32 nowMs);

    /** Number of channels of the last measured block (at most maxChannels). */
    int getNumChannels() const noexcept { return numChannels.load(); }

    /** The held peak of a channel, linear. */
    float getMaxLevel (int channel) const noexcept;

    /** The highest peak since the start or the last clearMaxOverallLevels(), linear. */
    float getMaxOverallLevel (int channel) const noexcept;

    /** The RMS level of a channel over the recent blocks, linear. */
    float getRMSLevel (int channel) const noexcept;

    /** True once a sample of the channel reached full scale, until cleared. */
    bool getClipFlag (int channel) const noexcept;

    void clearClipFlag (int channel) noexcept;
    void clearAllClipFlags() noexcept;
    void clearMaxOverallLevels() noexcept;

    void setMaxHoldMS (int milliseconds) noexcept { holdMs = milliseconds; }

private:
    struct Channel
    {
        std::atomic<float> heldPeak{0.0f};
        std::atomic<juce::uint32> heldSince{0};
        std::atomic<float> overallPeak{0.0f};
        std::atomic<float> rms{0.0f};
        std::atomic<bool> clipped{false};

        // Written and read by the measuring thread only.
        std::array<float, rmsWindowBlocks> meanSquares{};
        int nextSquare = 0;
    };

    void measureChannel (Channel& channel, const float* samples, int numSamples, juce::uint32 now);
    bool isValid (int channel) const noexcept { return channel >= 0 && channel < maxChannels; }

    std::array<Channel, maxChannels> channels;
    std::atomic<int> numChannels{0};
    std::atomic<int> holdMs{defaultHoldMs};

    JUCE_DECLARE_WEAK_REFERENCEABLE (LevelMeterSource)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterSource)
};

} // namespace FFAU
