/*
 * Draws a file's audio levels into an image that paint copies to the screen. Setters, resizes and
 * thumbnail notices only mark what is stale and ask for a repaint; the work waits for paint, which
 * rebuilds the frame layer first if needed and then the channels. When the range merely moves,
 * columns still in view are shifted and the rest drawn anew. The images and column levels are in
 * physical pixels, while drawingArea stays in component coordinates.
 */
#include "views/Waveform.h"

#include "ui/Palette.h"
#include "views/ViewConstants.h"

namespace UI
{

namespace
{
constexpr juce::uint8 channel0Alpha = 255;
constexpr juce::uint8 channel1Alpha = 100;
constexpr juce::uint8 fillAlpha = 20;
constexpr float cornerSize = 6.0f;
constexpr float drawingHeight = 0.9f;
constexpr float drawingMargin = 1.0f - drawingHeight; // 0.10000002 in single precision

juce::Colour withAlpha (juce::Colour colour, juce::uint8 alpha)
{
    return juce::Colour (colour.getRed(), colour.getGreen(), colour.getBlue(), alpha);
}
} // namespace

// The cache has to be non-null, as the thumbnail is built from a reference to it. The component
// can be opaque because paint covers it with an RGB image.
Waveform::Waveform (KovraValueTree handle, std::shared_ptr<juce::AudioThumbnailCache> thumbnailCache,
                    juce::Colour rowColour)
    : KovraValueTreeListener (std::move (handle)), cache (std::move (thumbnailCache)),
      thumbnail (sourceSamplesPerThumbnailSample, formatManager->getManager(), *cache),
      channel0Colour (withAlpha (rowColour, channel0Alpha)),
      channel1Colour (withAlpha (rowColour, channel1Alpha)), fillColour (withAlpha (rowColour, fillAlpha))
{
    JUCE_ASSERT_MESSAGE_THREAD
    setOpaque (true);
}

Waveform::~Waveform() = default;

void Waveform::setSource (const std::shared_ptr<juce::File>& file)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (file != nullptr)
        thumbnail.setSource (new juce::FileInputSource (*file, false));
    else
        thumbnail.clear();

    invalidate (Change::content);
}

void Waveform::setVisibleRange (double start, double end)
{
    visibleStart = start;
    visibleEnd = end;
    invalidate (Change::range);
}

void Waveform::enablementChanged()
{
    invalidate (Change::frame);
}

void Waveform::resized()
{
    const auto height = (float)getHeight();
    drawingArea = {0, (int)(height * drawingMargin * 0.5f), getWidth(), (int)(height * drawingHeight)};
    invalidate (Change::frame);
}

void Waveform::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &thumbnail)
        invalidate (Change::content);
}

// The changes nest: a new frame also discards the columns, and each kind marks the channels stale.
// Nothing is drawn here, so several changes before the next paint cost one rendering.
void Waveform::invalidate (Change change)
{
    if (change == Change::frame)
        frameLayer = {};

    if (change != Change::range)
        columnsReusable = false;

    channelsUpToDate = false;
    repaint();
}

void Waveform::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto physicalBounds = (getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();

    if (physicalBounds.isEmpty())
        return;

    // The scale is compared too, because a window moved to a display of another density can change
    // it without a resize. An invalid image is how invalidate asks for a new frame.
    if (! frameLayer.isValid() || frameLayer.getBounds() != physicalBounds || scale != drawingScale)
        renderFrame (physicalBounds, scale);

    if (! channelsUpToDate)
        renderChannels();

    if (scale == 1.0f)
        g.drawImageAt (drawing, 0, 0);
    else
        g.drawImageTransformed (drawing, juce::AffineTransform::scale (1.0f / scale));
}

void Waveform::renderFrame (juce::Rectangle<int> physicalBounds, float scale)
{
    // Both images start uncleared: fillAll covers the layer, and with columnsReusable off
    // renderChannels copies the whole layer into the drawing. They share size and format, which
    // the row copies rely on.
    frameLayer = juce::Image (juce::Image::RGB, physicalBounds.getWidth(), physicalBounds.getHeight(), false);
    drawing = juce::Image (juce::Image::RGB, physicalBounds.getWidth(), physicalBounds.getHeight(), false);
    drawingScale = scale;
    physicalArea = (drawingArea.toFloat() * scale).toNearestInt().getIntersection (physicalBounds);
    // Columns touched by the rounded corners, plus two to spare, are redrawn rather than scrolled:
    // 8 at scale 1, 11 at scale 1.5.
    edgeColumns = (int)std::ceil (cornerSize * scale) + 2;
    columnsReusable = false;
    channelsUpToDate = false;

    juce::Graphics g (frameLayer);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (palette::background));
    g.setColour (juce::Colour (palette::frame));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);

    if (isEnabled())
    {
        // The fill's alpha over the background, worked out once: the layer is opaque.
        g.setColour (juce::Colour (palette::background).overlaidWith (fillColour));
        g.fillRoundedRectangle (drawingArea.toFloat(), cornerSize);
        g.setColour (channel0Colour);
        g.drawRoundedRectangle (drawingArea.toFloat(), cornerSize, 1.0f);
    }
}

void Waveform::renderChannels()
{
    const auto columns = physicalArea.getWidth();
    const auto length = thumbnail.getTotalLength();
    // Seconds per pixel column: a 200 s track shown from 0.25 to 0.75 over 1000 columns gives 0.1
    // s, and the view starts at grid column 500.
    auto perColumn = columns > 0 ? length * (visibleEnd - visibleStart) / columns : 0.0;
    const auto firstColumnPosition = perColumn > 0.0 ? std::floor (length * visibleStart / perColumn) : 0.0;

    juce::Image::BitmapData pixels (drawing, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData frame (frameLayer, juce::Image::BitmapData::readOnly);
    channelsUpToDate = true;

    // An empty, reversed or unmeasurable span draws no channel; a mono file draws no second one.
    if (! (perColumn > 0.0) || ! std::isfinite (perColumn) ||
        std::abs (firstColumnPosition) > maximumColumnIndex)
    {
        // With no channels counted, columnSpan yields nothing even if old levels remain. The test
        // above is written as a negation so that NaN ends up here as well.
        channelsWithLevels = 0;
        columnsReusable = false;
        copyFrame (pixels, frame, 0, drawing.getWidth());
        return;
    }

    // A range of the same width keeps its columns' grid, so that columns still in view are reused.
    const auto sameGrid = columnsReusable && std::abs (perColumn - columnSeconds) <= 1.0e-9 * columnSeconds;

    // Taking over the old width exactly keeps rounding in the moved range's ends from shifting the
    // grid, so column numbers stay comparable with firstColumn.
    if (sameGrid)
        perColumn = columnSeconds;

    const auto first = (juce::int64)std::floor (length * visibleStart / perColumn);
    const auto shift = first - firstColumn;
    const auto keptWidth = columns - 2 * edgeColumns;
    // Stored before any levels are read, because updateColumnLevels turns columns into times with
    // firstColumn and columnSeconds.
    firstColumn = first;
    columnSeconds = perColumn;
    columnsReusable = true;

    // The move stayed within one column: a start going from 50.00 to 50.04 s at 0.1 s per column
    // is still column 500.
    if (sameGrid && shift == 0)
        return;

    // At least one column between the edges has to survive the move; this also bounds the shift
    // before it is narrowed to int.
    if (sameGrid && std::abs (shift) < keptWidth)
    {
        scrollColumns (pixels, frame, (int)shift);
        return;
    }

    channelsWithLevels = juce::jmin (channelsDrawn, thumbnail.getNumChannels());

    for (auto& levels : columnLevels)
        levels.resize ((size_t)columns);

    updateColumnLevels (0, columns);
    copyFrame (pixels, frame, 0, drawing.getWidth());
    drawColumns (pixels, 0, columns);
}

// A positive shift means a later range, so the picture moves left. For 1000 columns, edges of 8
// and a shift of 3, area columns 11 to 991 move to 8 to 988, levels 997 to 999 are read anew, and
// columns 0 to 7 and 989 to 999 are redrawn. The caller's check keeps moved above zero.
void Waveform::scrollColumns (juce::Image::BitmapData& pixels, const juce::Image::BitmapData& frame,
                              int shift)
{
    const auto columns = physicalArea.getWidth();
    const auto moved = columns - 2 * edgeColumns - std::abs (shift);

    for (int channel = 0; channel < channelsWithLevels; ++channel)
    {
        auto& levels = columnLevels[(size_t)channel];

        // Source and target overlap, so the order of copying follows the direction of the move.
        if (shift > 0)
            std::move (levels.begin() + shift, levels.end(), levels.begin());
        else
            std::move_backward (levels.begin(), levels.end() + shift, levels.end());
    }

    if (shift > 0)
        updateColumnLevels (columns - shift, columns);
    else
        updateColumnLevels (0, -shift);

    // The columns between the rounded edges hold the same frame everywhere: they move with the
    // channels. The edges and the columns that came into view are drawn afresh.
    const auto left = physicalArea.getX() + edgeColumns;
    const auto from = shift > 0 ? left + shift : left;
    const auto to = shift > 0 ? left : left - shift;

    for (int y = 0; y < pixels.height; ++y)
        std::memmove (pixels.getPixelPointer (to, y), pixels.getPixelPointer (from, y),
                      (size_t)(moved * pixels.pixelStride));

    // Takes columns of the drawing area. The frame is restored first, because the second channel
    // is blended and would otherwise build up over its own earlier pixels.
    const auto redraw = [&] (int start, int end)
    {
        copyFrame (pixels, frame, physicalArea.getX() + start, physicalArea.getX() + end);
        drawColumns (pixels, start, end);
    };

    if (shift > 0)
    {
        redraw (0, edgeColumns);
        redraw (columns - edgeColumns - shift, columns);
    }
    else
    {
        redraw (0, edgeColumns - shift);
        redraw (columns - edgeColumns, columns);
    }
}

void Waveform::copyFrame (juce::Image::BitmapData& pixels, const juce::Image::BitmapData& frame, int fromX,
                          int toX) const
{
    const auto start = juce::jlimit (0, pixels.width, fromX);
    const auto end = juce::jlimit (start, pixels.width, toX);

    if (end == start)
        return;

    for (int y = 0; y < pixels.height; ++y)
        std::memcpy (pixels.getPixelPointer (start, y), frame.getPixelPointer (start, y),
                     (size_t)((end - start) * pixels.pixelStride));
}

void Waveform::updateColumnLevels (int fromColumn, int toColumn)
{
    for (int channel = 0; channel < channelsWithLevels; ++channel)
    {
        auto& levels = columnLevels[(size_t)channel];

        for (int column = fromColumn; column < toColumn; ++column)
        {
            // Multiplying the grid index, rather than adding up widths, gives a column the same
            // time wherever it is scrolled to: grid column 503 at 0.1 s starts at 50.3 s.
            const auto start = (double)(firstColumn + column) * columnSeconds;
            float minimum = 0.0f, maximum = 0.0f;
            thumbnail.getApproximateMinMax (start, start + columnSeconds, channel, minimum, maximum);
            levels[(size_t)column] = {minimum, maximum};
        }
    }
}

juce::Range<int> Waveform::columnSpan (int channel, size_t column) const
{
    if (channel >= channelsWithLevels || column >= columnLevels[(size_t)channel].size())
        return {};

    const auto [minimum, maximum] = columnLevels[(size_t)channel][column];

    // Parts not read yet hold no level (0 and 0) and a span past the data none at all: both stay
    // empty. Silence that was read still shows as a thin line.
    if (maximum < minimum || (maximum == 0.0f && minimum == 0.0f))
        return {};

    const auto top = juce::jmax (0, physicalArea.getY());
    const auto bottom = juce::jmin (drawing.getHeight(), physicalArea.getBottom());
    const auto middle = (float)physicalArea.getCentreY();
    const auto scale = verticalZoom * (float)physicalArea.getHeight() * 0.5f;

    if (bottom <= top)
        return {};

    // Rows grow downwards, so the maximum gives the top. An area from row 10 with height 200 has
    // its middle at 110 and a scale of 90: levels 0.5 and -0.25 cover rows 65 to 132. The limits
    // keep at least one row and pin louder levels to the area.
    const auto high = juce::jlimit (top, bottom - 1, (int)std::floor (middle - maximum * scale));
    return {high, juce::jlimit (high + 1, bottom, (int)std::ceil (middle - minimum * scale))};
}

void Waveform::drawColumns (juce::Image::BitmapData& pixels, int fromColumn, int toColumn) const
{
    const auto enabled = isEnabled();
    const auto grey = juce::Colour (disabledColour);
    const auto pixel0 = (enabled ? channel0Colour : withAlpha (grey, channel0Alpha)).getPixelARGB();
    const auto pixel1 = (enabled ? channel1Colour : withAlpha (grey, channel1Alpha)).getPixelARGB();

    const auto fill = [&pixels] (int x, juce::Range<int> span, auto&& paintPixel)
    {
        if (span.isEmpty())
            return;

        // Walks down one column by the line stride; the cast below relies on the RGB format chosen
        // in renderFrame.
        auto* line = pixels.getPixelPointer (x, span.getStart());

        for (int y = span.getStart(); y < span.getEnd(); ++y, line += pixels.lineStride)
            paintPixel (*reinterpret_cast<juce::PixelRGB*> (line));
    };

    const auto set0 = [&pixel0] (juce::PixelRGB& p) { p.set (pixel0); };
    const auto blend1 = [&pixel1] (juce::PixelRGB& p) { p.blend (pixel1); };

    for (int column = fromColumn; column < toColumn; ++column)
    {
        const auto x = physicalArea.getX() + column;

        if (! juce::isPositiveAndBelow (x, pixels.width))
            continue;

        // The second channel has the first one's hue: over the first channel it changes nothing, so
        // it is blended in only where it reaches beyond the first one.
        const auto span0 = columnSpan (0, (size_t)column);
        const auto span1 = columnSpan (1, (size_t)column);
        fill (x, span0, set0);

        if (span0.isEmpty())
        {
            fill (x, span1, blend1);
            continue;
        }

        // Paints the second channel's part above the first, then the part below. A first span of
        // 40 to 60 and a second of 30 to 70 (ends excluded) leave 30 to 40 and 60 to 70; a second
        // span inside the first makes both pieces empty through the min and max.
        fill (
            x,
            {span1.getStart(), juce::jmax (span1.getStart(), juce::jmin (span1.getEnd(), span0.getStart()))},
            blend1);
        fill (x, {juce::jmin (span1.getEnd(), juce::jmax (span1.getStart(), span0.getEnd())), span1.getEnd()},
              blend1);
    }
}

} // namespace UI
