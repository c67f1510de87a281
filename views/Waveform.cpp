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

    repaint();
}

void Waveform::setVisibleRange (double start, double end)
{
    visibleStart = start;
    visibleEnd = end;
    repaint();
}

void Waveform::enablementChanged()
{
    repaint();
}

void Waveform::resized()
{
    const auto height = (float)getHeight();
    drawingArea = {0, (int)(height * drawingMargin * 0.5f), getWidth(), (int)(height * drawingHeight)};
}

void Waveform::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (view_constants::darkBackground));
    g.setColour (juce::Colour (view_constants::frameColour));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);

    auto colour0 = channel0Colour;
    auto colour1 = channel1Colour;
    const auto enabled = isEnabled();

    if (! enabled)
    {
        colour0 = withAlpha (juce::Colour (disabledColour), channel0Alpha);
        colour1 = withAlpha (juce::Colour (disabledColour), channel1Alpha);
    }
    else
    {
        g.setColour (fillColour);
        g.fillRoundedRectangle (drawingArea.toFloat(), cornerSize);
        g.setColour (colour0);
        g.drawRoundedRectangle (drawingArea.toFloat(), cornerSize, 1.0f);
    }

    const auto length = thumbnail.getTotalLength();
    const auto from = length * visibleStart;
    const auto to = length * visibleEnd;

    // An empty or reversed span draws nothing; the thumbnail would divide by its width.
    if (! (to > from) || ! std::isfinite (to - from))
        return;

    g.setColour (colour0);
    thumbnail.drawChannel (g, drawingArea, from, to, 0, verticalZoom);
    g.setColour (colour1);
    thumbnail.drawChannel (g, drawingArea, from, to, 1, verticalZoom);
}

void Waveform::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &thumbnail)
        repaint();
}

} // namespace UI
