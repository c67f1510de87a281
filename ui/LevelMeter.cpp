/*
 * Turns a source's linear levels into the decibel values that the look-and-feel draws. Each timer
 * tick runs refresh(), which reads the source into a new Display, limits how fast its bars fall
 * from the previous one, and repaints if the result would look different. The previous Display is
 * therefore both what is drawn and the starting point of the next fall.
 */
#include "ui/LevelMeter.h"

#include <cmath>

namespace FFAU
{

LevelMeter::LevelMeter() : clock ([] { return juce::Time::getMillisecondCounter(); })
{
    // Clicks pass through to whatever lies behind the meter.
    setInterceptsMouseClicks (false, false);
}

LevelMeter::~LevelMeter()
{
    stopTimer();
}

void LevelMeter::setMeterFlags (int newFlags)
{
    JUCE_ASSERT_MESSAGE_THREAD
    meterFlags = newFlags;
    // Only the drawing is renewed here; a changed SingleChannel bit alters the number of bars at
    // the next refresh().
    repaint();
}

void LevelMeter::setMeterSource (LevelMeterSource* newSource)
{
    JUCE_ASSERT_MESSAGE_THREAD
    source = newSource;

    if (newSource != nullptr)
        startTimer (refreshIntervalMs);
    else
        stopTimer();

    // Shows the new state at once instead of a timer interval later; with nullptr this is what
    // clears the bars.
    refresh();
}

void LevelMeter::setClock (Clock clockToUse)
{
    JUCE_ASSERT_MESSAGE_THREAD
    clock = std::move (clockToUse);
}

void LevelMeter::timerCallback()
{
    refresh();
}

// Zero and negative gains skip the logarithm. A gain of 0.5 gives about -6 dB, and 0.0001 would be
// -80 dB but is floored at -60.
float LevelMeter::toDecibels (float gain) noexcept
{
    return gain > 0.0f ? juce::jmax (minDecibels, 20.0f * std::log10 (gain)) : minDecibels;
}

// For example, -12 dB gives (-12 + 60) / 60 = 0.8; levels above 0 dB stay at 1.
float LevelMeter::proportionOf (float decibels) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (decibels - minDecibels) / -minDecibels);
}

// Rises are immediate. A drop is limited to 30 dB per second, so 33 ms lowers a bar by at most
// 0.99 dB, and never below the measured level.
float LevelMeter::fall (float shown, float measured, float elapsedSeconds) noexcept
{
    if (measured >= shown)
        return measured;

    return juce::jmax (measured, shown - decayDecibelsPerSecond * elapsedSeconds);
}

LevelMeter::Bar LevelMeter::readBar (LevelMeterSource& from, int firstChannel, int lastChannel) const
{
    Bar bar;

    for (int c = firstChannel; c <= lastChannel; ++c)
    {
        bar.rmsDecibels = juce::jmax (bar.rmsDecibels, toDecibels (from.getRMSLevel (c)));
        bar.peakDecibels = juce::jmax (bar.peakDecibels, toDecibels (from.getMaxLevel (c)));
    }

    return bar;
}

bool LevelMeter::readClip (LevelMeterSource& from) const
{
    auto clipped = false;

    // The flag latches in the source until shown; the meter then keeps the indication itself.
    for (int c = 0; c < LevelMeterSource::maxChannels; ++c)
    {
        if (from.getClipFlag (c))
        {
            from.clearClipFlag (c);
            clipped = true;
        }
    }

    return clipped;
}

void LevelMeter::readSource (LevelMeterSource& from, Display& next, juce::uint32 now)
{
    const auto channels = from.getNumChannels();

    if ((meterFlags & SingleChannel) != 0)
    {
        // With no channels the range is empty and the bar stays at minDecibels.
        next.bars[0] = readBar (from, 0, channels - 1);
    }
    else
    {
        next.numBars = juce::jmax (1, channels);

        for (int c = 0; c < channels; ++c)
            next.bars[(size_t)c] = readBar (from, c, c);
    }

    if (readClip (from))
    {
        lastClip = now;
        everClipped = true;
    }
}

void LevelMeter::refresh()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto now = clock();
    // Unsigned subtraction keeps the interval right when the millisecond counter wraps round to 0.
    const auto elapsedSeconds = (float)(now - lastRefresh) * 0.001f;
    lastRefresh = now;

    Display next;
    next.numBars = 1;

    if (auto* from = source.get())
    {
        readSource (*from, next, now);

        for (int i = 0; i < next.numBars; ++i)
        {
            // A bar that was not in use before holds minDecibels here, so it starts directly at
            // its measured level.
            const auto& shown = display.bars[(size_t)i];
            auto& bar = next.bars[(size_t)i];
            bar.rmsDecibels = fall (shown.rmsDecibels, bar.rmsDecibels, elapsedSeconds);
            bar.peakDecibels = fall (shown.peakDecibels, bar.peakDecibels, elapsedSeconds);
        }
    }
    else
    {
        // Without a source there is nothing to fall from: the meter shows silence at once.
        everClipped = false;
        stopTimer();
    }

    // everClipped is needed because lastClip starts at 0, which would otherwise count as a clip
    // while the clock is below clipHoldMs.
    next.clipped = everClipped && now - lastClip < clipHoldMs;

    const auto changed = drawnPositionsDiffer (display, next);
    // Stored even without a repaint, so that falls smaller than a pixel add up over several
    // refreshes.
    display = next;

    if (changed)
        repaint();
}

bool LevelMeter::drawnPositionsDiffer (const Display& a, const Display& b) const noexcept
{
    if (a.numBars != b.numBars || a.clipped != b.clipped)
        return true;

    // Compares rounded pixels along the bars' direction: at 200 px for 60 dB, one pixel stands for
    // 0.3 dB.
    const auto length = (float)((meterFlags & Horizontal) != 0 ? getWidth() : getHeight());
    const auto pixel = [length] (float decibels)
    { return juce::roundToInt (proportionOf (decibels) * length); };

    for (int i = 0; i < a.numBars; ++i)
    {
        const auto& x = a.bars[(size_t)i];
        const auto& y = b.bars[(size_t)i];

        if (pixel (x.rmsDecibels) != pixel (y.rmsDecibels) ||
            pixel (x.peakDecibels) != pixel (y.peakDecibels))
            return true;
    }

    return false;
}

void LevelMeter::paint (juce::Graphics& g)
{
    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        methods->drawLevelMeter (g, *this, getLocalBounds().toFloat());
}

} // namespace FFAU
