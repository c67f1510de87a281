#include "views/Waveform.h"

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

    invalidate (false);
}

void Waveform::setVisibleRange (double start, double end)
{
    visibleStart = start;
    visibleEnd = end;
    invalidate (false);
}

void Waveform::enablementChanged()
{
    invalidate (true);
}

void Waveform::resized()
{
    const auto height = (float)getHeight();
    drawingArea = {0, (int)(height * drawingMargin * 0.5f), getWidth(), (int)(height * drawingHeight)};
    invalidate (true);
}

void Waveform::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &thumbnail)
        invalidate (false);
}

void Waveform::invalidate (bool frameToo)
{
    if (frameToo)
        frameLayer = {};

    channelsUpToDate = false;
    repaint();
}

void Waveform::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto physicalBounds = (getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();

    if (physicalBounds.isEmpty())
        return;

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
    frameLayer = juce::Image (juce::Image::RGB, physicalBounds.getWidth(), physicalBounds.getHeight(), false);
    drawing = juce::Image (juce::Image::RGB, physicalBounds.getWidth(), physicalBounds.getHeight(), false);
    drawingScale = scale;
    physicalArea = (drawingArea.toFloat() * scale).toNearestInt();
    channelsUpToDate = false;

    juce::Graphics g (frameLayer);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (view_constants::darkBackground));
    g.setColour (juce::Colour (view_constants::frameColour));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);

    if (isEnabled())
    {
        // The fill's alpha over the background, worked out once: the layer is opaque.
        g.setColour (juce::Colour (view_constants::darkBackground).overlaidWith (fillColour));
        g.fillRoundedRectangle (drawingArea.toFloat(), cornerSize);
        g.setColour (channel0Colour);
        g.drawRoundedRectangle (drawingArea.toFloat(), cornerSize, 1.0f);
    }
}

void Waveform::renderChannels()
{
    {
        const juce::Image::BitmapData from (frameLayer, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (drawing, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < drawing.getHeight(); ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t)from.lineStride);
    }

    updateColumnLevels (physicalArea.getWidth());

    const auto enabled = isEnabled();
    const auto grey = juce::Colour (disabledColour);

    juce::Image::BitmapData pixels (drawing, juce::Image::BitmapData::readWrite);
    drawChannels (pixels, enabled ? channel0Colour : withAlpha (grey, channel0Alpha),
                  enabled ? channel1Colour : withAlpha (grey, channel1Alpha));
    channelsUpToDate = true;
}

void Waveform::updateColumnLevels (int columns)
{
    const auto width = juce::jmax (0, columns);
    const auto length = thumbnail.getTotalLength();
    const auto from = length * visibleStart;
    const auto perColumn = width > 0 ? length * (visibleEnd - visibleStart) / width : 0.0;

    // An empty or reversed span draws nothing; a mono file draws no second channel.
    channelsWithLevels = perColumn > 0.0 && std::isfinite (perColumn)
                             ? juce::jmin (channelsDrawn, thumbnail.getNumChannels())
                             : 0;

    for (int channel = 0; channel < channelsWithLevels; ++channel)
    {
        auto& levels = columnLevels[(size_t)channel];
        levels.resize ((size_t)width);

        for (int x = 0; x < width; ++x)
        {
            const auto start = from + perColumn * x;
            float minimum = 0.0f, maximum = 0.0f;
            thumbnail.getApproximateMinMax (start, start + perColumn, channel, minimum, maximum);
            levels[(size_t)x] = {minimum, maximum};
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

    const auto high = juce::jlimit (top, bottom - 1, (int)std::floor (middle - maximum * scale));
    return {high, juce::jlimit (high + 1, bottom, (int)std::ceil (middle - minimum * scale))};
}

void Waveform::drawChannels (juce::Image::BitmapData& pixels, juce::Colour colour0,
                             juce::Colour colour1) const
{
    const auto pixel0 = colour0.getPixelARGB();
    const auto pixel1 = colour1.getPixelARGB();
    const auto fill = [&pixels] (int x, juce::Range<int> span, auto&& paintPixel)
    {
        auto* line = pixels.getPixelPointer (x, span.getStart());

        for (int y = span.getStart(); y < span.getEnd(); ++y, line += pixels.lineStride)
            paintPixel (*reinterpret_cast<juce::PixelRGB*> (line));
    };

    for (size_t column = 0; column < columnLevels[0].size(); ++column)
    {
        const auto x = physicalArea.getX() + (int)column;

        if (! juce::isPositiveAndBelow (x, pixels.width))
            continue;

        // The second channel has the first one's hue: over the first channel it changes nothing, so
        // only where it reaches beyond the first one is it blended in.
        const auto span0 = columnSpan (0, column);
        const auto span1 = columnSpan (1, column);
        fill (x, span0, [&pixel0] (juce::PixelRGB& p) { p.set (pixel0); });

        if (span0.isEmpty())
        {
            fill (x, span1, [&pixel1] (juce::PixelRGB& p) { p.blend (pixel1); });
            continue;
        }

        fill (x, {span1.getStart(), juce::jmax (span1.getStart(), span0.getStart())},
              [&pixel1] (juce::PixelRGB& p) { p.blend (pixel1); });
        fill (x, {juce::jmin (span1.getEnd(), span0.getEnd()), span1.getEnd()},
              [&pixel1] (juce::PixelRGB& p) { p.blend (pixel1); });
    }
}

} // namespace UI
