/*
 * Draws a meter from the Display it holds, without touching the level source. drawLevelMeter()
 * fills the background, cuts the area into equal bars and passes each to drawBar(). There, levels
 * become proportions of the bar's length, partOf() turns proportions into rectangles, and
 * gradientFor() supplies the fill. The gradient is kept between calls, so drawing changes this
 * object's state.
 */
#include "ui/LevelMeterLookAndFeel.h"

#include "ui/Palette.h"

namespace FFAU
{

namespace
{
struct DefaultColour
{
    int colourId;
    juce::uint32 argb;
};

// One entry per colour id of the meter; findColour() in the drawing code relies on each being set.
constexpr DefaultColour defaultColours[] = {
    {LevelMeter::tickMarkColourId, UI::palette::grey},
    {LevelMeter::backgroundColourId, UI::palette::black},
    {LevelMeter::backgroundClipColourId, UI::palette::red},
    {LevelMeter::barOutlineColourId, UI::palette::grey},
    {LevelMeter::barBackgroundColourId, UI::palette::black},
    {LevelMeter::levelLowColourId, UI::palette::green},
    {LevelMeter::levelMidColourId, UI::palette::yellow},
    {LevelMeter::levelTopColourId, UI::palette::red},
};

constexpr float barGap = 1.0f;
constexpr float peakLineThickness = 2.0f;
} // namespace

LevelMeterLookAndFeel::LevelMeterLookAndFeel()
{
    for (const auto& colour : defaultColours)
        setColour (colour.colourId, juce::Colour (colour.argb));
}

void LevelMeterLookAndFeel::drawLevelMeter (juce::Graphics& g, const LevelMeter& meter,
                                            juce::Rectangle<float> area)
{
    const auto& display = meter.getDisplay();
    const auto horizontal = (meter.getMeterFlags() & LevelMeter::Horizontal) != 0;

    g.setColour (
        findColour (display.clipped ? LevelMeter::backgroundClipColourId : LevelMeter::backgroundColourId));
    g.fillRect (area);

    // The background shows as a frame around the bars, so a clip stays visible at any level.
    auto bars = area.reduced (barGap);
    // A meter that has not refreshed yet has 0 bars; counting at least 1 avoids a division by
    // zero, and the loop then draws none.
    const auto count = juce::jmax (1, display.numBars);
    // Thickness of one bar across its running direction. Two vertical bars in a 21 px wide area:
    // 19 px remain inside the frame, less one gap of 1 px, so each bar is 9 px wide.
    const auto depth =
        ((horizontal ? bars.getHeight() : bars.getWidth()) - barGap * (float)(count - 1)) / (float)count;

    for (int i = 0; i < display.numBars; ++i)
    {
        // Each removal shrinks the remaining area, so the next bar starts after this one and its
        // gap.
        const auto bar = horizontal ? bars.removeFromTop (depth) : bars.removeFromLeft (depth);
        drawBar (g, display.bars[(size_t)i], bar, horizontal);
        horizontal ? bars.removeFromTop (barGap) : bars.removeFromLeft (barGap);
    }
}

void LevelMeterLookAndFeel::drawBar (juce::Graphics& g, const LevelMeter::Bar& levels,
                                     juce::Rectangle<float> bar, bool horizontal)
{
    g.setColour (findColour (LevelMeter::barBackgroundColourId));
    g.fillRect (bar);

    g.setColour (findColour (LevelMeter::tickMarkColourId));

    // Ticks are drawn before the level, so the RMS fill covers those it has passed.
    for (const auto decibels : tickDecibels)
    {
        const auto at = LevelMeter::proportionOf (decibels);
        g.fillRect (
            partOf (bar, at, at, horizontal).expanded (horizontal ? 0.5f : 0.0f, horizontal ? 0.0f : 0.5f));
    }

    // The reference points at the cached gradient, which the next gradientFor() call may replace,
    // so it is used for this bar only.
    const auto& fill = gradientFor (bar, horizontal);
    const auto level = LevelMeter::proportionOf (levels.rmsDecibels);

    if (level > 0.0f)
    {
        g.setGradientFill (fill);
        g.fillRect (partOf (bar, 0.0f, level, horizontal));
    }

    const auto peak = LevelMeter::proportionOf (levels.peakDecibels);

    if (peak > 0.0f)
    {
        const auto length = horizontal ? bar.getWidth() : bar.getHeight();
        // The line's thickness as a proportion of the bar: 2 px of 100 is 0.02, so a peak at 0.8
        // is drawn from 0.78 to 0.8. A bar without length gets 0 instead of a division by zero.
        const auto thickness = length > 0.0f ? peakLineThickness / length : 0.0f;
        g.setColour (fill.getColourAtPosition ((double)peak));
        g.fillRect (partOf (bar, juce::jmax (0.0f, peak - thickness), peak, horizontal));
    }

    // Drawn last, so that neither the fill nor the peak line covers the outline.
    g.setColour (findColour (LevelMeter::barOutlineColourId));
    g.drawRect (bar, 1.0f);
}

// Proportions run from the left edge or, for vertical bars, from the bottom, while y grows
// downwards. In a vertical bar from y 0 to 100, the part 0 to 0.25 starts at y 75 and is 25 high.
juce::Rectangle<float> LevelMeterLookAndFeel::partOf (juce::Rectangle<float> bar, float from, float to,
                                                      bool horizontal)
{
    if (horizontal)
        return {bar.getX() + from * bar.getWidth(), bar.getY(), (to - from) * bar.getWidth(),
                bar.getHeight()};

    return {bar.getX(), bar.getBottom() - to * bar.getHeight(), bar.getWidth(),
            (to - from) * bar.getHeight()};
}

const juce::ColourGradient& LevelMeterLookAndFeel::gradientFor (juce::Rectangle<float> bar, bool horizontal)
{
    const std::array<juce::Colour, 3> levelColours{findColour (LevelMeter::levelLowColourId),
                                                   findColour (LevelMeter::levelMidColourId),
                                                   findColour (LevelMeter::levelTopColourId)};

    // The whole rectangle is compared, position included, because the gradient's end points are
    // absolute coordinates.
    if (bar != gradientBar || horizontal != gradientHorizontal || levelColours != gradientColours)
    {
        const auto start = horizontal ? bar.getTopLeft() : bar.getBottomLeft();
        const auto end = horizontal ? bar.getTopRight() : bar.getTopLeft();
        gradient = juce::ColourGradient (levelColours[0], start, levelColours[2], end, false);
        // The middle colour sits at the proportion of -12 dB, 0.8 of the length, so it matches the
        // bar's scale.
        gradient.addColour ((double)LevelMeter::proportionOf (midColourDecibels), levelColours[1]);
        gradientBar = bar;
        gradientHorizontal = horizontal;
        gradientColours = levelColours;
    }

    return gradient;
}

} // namespace FFAU
