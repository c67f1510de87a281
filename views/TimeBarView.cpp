/*
 * Draws a time ruler for the visible part of a track. The visible range is held as fractions of
 * the track, and the length in seconds comes from the transport node; paint() needs both to place
 * ticks. paintTicks() picks a row of step sizes by how many seconds fall on 800 pixels, then draws
 * labelled major ticks with minor ticks between them.
 */
#include "views/TimeBarView.h"

#include "foundation/fonts/ApplicationFonts.h"
#include "foundation/tree/Identifiers.h"

namespace UI
{

namespace
{
constexpr float pixelsPerRowScale = 800.0f;
constexpr int labelTop = 4;
constexpr int labelWidth = 60;
constexpr int labelIndent = 5;
// As a share of the height: at 40 px the minor ticks start at 32.5 and run to the bottom.
constexpr float minorTickTop = 0.8125f;

/** More ticks than any screen has room for means a length no ruler can show. */
constexpr double maximumTicks = 10000.0;
} // namespace

TimeBarView::TimeBarView (KovraValueTree handle) : KovraValueTreeListener (handle)
{
    JUCE_ASSERT_MESSAGE_THREAD
    setInterceptsMouseClicks (false, false);
    // Only the tree is taken from the handle, without its project prefix, so the transport node is
    // looked up from the root.
    attachTo (KovraValueTree (handle.tree));
}

void TimeBarView::attachTo (KovraValueTree handle)
{
    transportListener.attach (KovraValueTree::getChild (handle, ids::transportPlayer));
    trackLength = transportNode().getProperty (ids::endTime, 0.0);
}

void TimeBarView::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (KovraValueTree::isSameType (changed, transportNode()) && property == ids::endTime)
        trackLength = changed.getProperty (ids::endTime, 0.0);
}

void TimeBarView::setVisibleRange (double start, double end)
{
    range = {start, end};
    repaint();
}

const TimeBarView::TickRow& TimeBarView::chooseRow (double secondsPer800Pixels)
{
    // Relies on the table's thresholds ascending: 12 s picks the 20 s row, and 5000 s matches none
    // and gets the last one.
    for (const auto& row : tickTable)
        if ((double)row.threshold >= secondsPer800Pixels)
            return row;

    return tickTable.back();
}

juce::String TimeBarView::formatTickLabel (double seconds)
{
    // Each part is cut, not rounded, so none can reach 60: 3725.9 s gives 01:02:05, and 59.9 s
    // gives 00:59.
    const auto hours = (int)(seconds / 3600.0);
    const auto minutes = (int)std::fmod (seconds / 60.0, 60.0);
    const auto wholeSeconds = (int)std::fmod (seconds, 60.0);

    if (hours != 0)
        return juce::String::formatted ("%02d:%02d:%02d", hours, minutes, wholeSeconds);

    return juce::String::formatted ("%02d:%02d", minutes, wholeSeconds);
}

void TimeBarView::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colour (rulerColour));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
    g.fillRect (0, 0, width, (int)(height * 0.5));

    // Without a length (no sources yet, an empty file) every tick would sit at an infinite position.
    if (range.canMap (trackLength) && width > 0)
        paintTicks (g, width, height);
}

void TimeBarView::paintTicks (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colour (labelColour));
    g.setFont (ApplicationFonts::getArialFont().withHeight (labelFontHeight));

    const auto labelHeight = (int)(height * 0.5 - labelTop);
    const auto halfHeight = (float)height * 0.5f;
    const auto visibleSeconds = range.getWidth() * trackLength;
    // Scales the seconds to an 800 px width: 50 s across 1600 px counts as 25 s and picks the 30 s
    // row. The pointer stays valid because the table is static.
    currentRow = &chooseRow (visibleSeconds / (double)((float)width / pixelsPerRowScale));

    const auto major = (double)currentRow->majorStep;
    const auto minor = (double)currentRow->minorStep;
    const auto ticks = std::floor (visibleSeconds / major) + 1.0;

    // The negated test also catches NaN. Both tests must precede the cast to int, which is
    // undefined for values out of range.
    if (! (ticks > 0.0) || ticks > maximumTicks)
        return;

    const auto lastTick = (int)ticks;
    // The cast to float absorbs the error of steps stored as floats: 0.5f / 0.1f is just under 5
    // as a double, and floor would give 4.
    const auto minorCount = (int)std::floor ((float)(major / minor));
    const auto majorPixels = (float)(width / (visibleSeconds / major));
    // How far the view's start lies past the last major tick. For 100 s seen from 0.25 to 0.75
    // over 800 px, the major step is 15 s or 240 px, the offset 10 s and the shift 160 px. Tick 0
    // falls at x = -160 for 00:15, tick 1 at x = 80 for 00:30.
    const auto offsetSeconds = (float)std::fmod (trackLength * range.start, major);
    const auto shift = offsetSeconds / (float)major * majorPixels;

    // Runs one tick past the count, as the shift moves the row left. A tick left of the view still
    // matters, since its minor ticks can reach into it.
    for (int i = 0; i <= lastTick; ++i)
    {
        const auto x = VisibleRange::toPixel (std::floor ((float)i * majorPixels - shift));
        // Rounded to milliseconds because the offset is a float: 29.9999999 would otherwise be cut
        // to 00:29 in the label.
        const auto tickTime =
            std::round ((i * major + trackLength * range.start - offsetSeconds) * 1000.0) / 1000.0;

        if (x <= width)
        {
            g.setColour (juce::Colour (labelColour));
            g.drawText (formatTickLabel (tickTime), x + labelIndent, labelTop, labelWidth, labelHeight,
                        juce::Justification::topLeft, true);
            g.drawVerticalLine (x, (float)labelTop, halfHeight);
        }

        if (minorCount > 0)
        {
            g.setColour (juce::Colour (rulerColour));
            g.drawVerticalLine (x, halfHeight, (float)height);

            for (int j = 0; j < minorCount; ++j)
            {
                const auto minorX =
                    VisibleRange::toPixel (std::floor ((float)j * (majorPixels / (float)minorCount))) + x;

                if (minorX < width)
                    g.drawVerticalLine (minorX, (float)height * minorTickTop, (float)height);
            }
        }
    }
}

} // namespace UI
