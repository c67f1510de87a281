#pragma once

#include "audio/LevelMeterSource.h"

#include <array>
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace FFAU
{

/** A level meter: bars that show the levels a LevelMeterSource measures.

    A timer on the message thread reads the source's atomics (the audio thread
    is never waited for) and turns them into what is drawn: per bar the RMS
    level and the held peak in decibels, both falling no faster than the decay
    rate once the signal drops, and a clip indication that stays for a while
    after the last clipped block. The meter repaints only when a drawn position
    moves, so a silent meter costs almost nothing.

    The source is held by weak reference: a source deleted before the meter
    leaves it showing silence. The drawing belongs to the look-and-feel (a
    LevelMeter::LookAndFeelMethods, as LevelMeterLookAndFeel); under any other
    look-and-feel the meter draws nothing. Message thread only.
*/
class LevelMeter : public juce::Component, private juce::Timer
{
public:
    /** Bits of the meter flags. */
    enum MeterFlags
    {
        Default = 0x00,
        Horizontal = 0x01,    // bars run from left to right, else from bottom to top
        SingleChannel = 0x04, // one bar showing the loudest channel, else a bar per channel
        Minimal = 0x20        // bars only, the tick marks drawn inside them
    };

    /** Colour ids, set on the look-and-feel. */
    enum ColourIds
    {
        tickMarkColourId = 0x2200004,
        backgroundColourId = 0x2200006,
        backgroundClipColourId = 0x2200007,
        barOutlineColourId = 0x2200009,
        barBackgroundColourId = 0x220000a,
        levelLowColourId = 0x220000e,
        levelMidColourId = 0x220000f,
        levelTopColourId = 0x2200010
    };

    /** The quietest level shown; anything below reads as this. */
    static constexpr float minDecibels = -60.0f;
    static constexpr float decayDecibelsPerSecond = 30.0f;
    static constexpr juce::uint32 clipHoldMs = 3000;
    static constexpr int refreshIntervalMs = 33;

    /** What one bar shows. */
    struct Bar
    {
        float rmsDecibels = minDecibels;
        float peakDecibels = minDecibels;
    };

    /** What the meter shows, as the look-and-feel reads it. */
    struct Display
    {
        std::array<Bar, LevelMeterSource::maxChannels> bars{};
        int numBars = 0;
        bool clipped = false;
    };

    /** Drawing of the meter; a look-and-feel implements it. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;
        virtual void drawLevelMeter (juce::Graphics&, const LevelMeter&, juce::Rectangle<float> area) = 0;
    };

    /** A millisecond counter; tests hand in their own. */
    using Clock = std::function<juce::uint32()>;

    LevelMeter();
    ~LevelMeter() override;

    void setMeterFlags (int newFlags);
    int getMeterFlags() const noexcept { return meterFlags; }

    /** Follows this source (weakly held); nullptr shows silence. */
    void setMeterSource (LevelMeterSource* source);
    LevelMeterSource* getMeterSource() const noexcept { return source.get(); }

    void setClock (Clock clockToUse);

    /** Reads the source once and moves the display; the timer calls it. */
    void refresh();

    const Display& getDisplay() const noexcept { return display; }

    /** A linear gain in decibels, floored at minDecibels. */
    static float toDecibels (float gain) noexcept;

    /** Where a level sits along a bar, 0 at minDecibels and 1 at 0 dB. */
    static float proportionOf (float decibels) noexcept;

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    void readSource (LevelMeterSource& from, Display& next, juce::uint32 now);
    Bar readBar (LevelMeterSource& from, int firstChannel, int lastChannel) const;
    bool readClip (LevelMeterSource& from) const;
    static float fall (float shown, float measured, float elapsedSeconds) noexcept;
    bool drawnPositionsDiffer (const Display& a, const Display& b) const noexcept;

    juce::WeakReference<LevelMeterSource> source;
    Clock clock;
    Display display;
    int meterFlags = Default;
    juce::uint32 lastRefresh = 0;
    juce::uint32 lastClip = 0;
    bool everClipped = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace FFAU
