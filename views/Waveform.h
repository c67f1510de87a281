#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "model/KovraAudioFormatManager.h"

#include <array>
#include <juce_audio_utils/juce_audio_utils.h>
#include <memory>
#include <vector>

namespace UI
{

/** The audio of one track file in a track row, drawn from its thumbnail over
    the part of the track the track area shows.

    Both channels are overlaid in the row's colour, the second one fainter;
    while the row is not heard (the waveform disabled) both are drawn grey and
    the inner frame is left out. The thumbnail is filled on the shared cache's
    thread, which also hands back a file it already holds without reading it
    again; every progress report repaints, so the drawing grows while the file
    is read.

    Painting only reads the thumbnail (one min/max pair per pixel column) and
    never the file, however far the range is zoomed in. The drawing is kept as
    an image: the frame layer changes only with the size and the enabled
    state, the channels only with the range, the size or the thumbnail, so the
    playhead, the selection and the ruler repaint over it at the cost of a
    copy. Message thread only.
*/
class Waveform : public juce::Component, public KovraValueTreeListener, public juce::ChangeListener
{
public:
    static constexpr int sourceSamplesPerThumbnailSample = 512;
    static constexpr juce::uint32 disabledColour = 0xff454d68;
    static constexpr float verticalZoom = 0.9f;

    /** The row's colour gives the channels' hue; its alpha is not used. */
    Waveform (KovraValueTree handle, std::shared_ptr<juce::AudioThumbnailCache> thumbnailCache,
              juce::Colour rowColour);
    ~Waveform() override;

    /** Draws this file from now on; the file's time stays out of the cache key. */
    void setSource (const std::shared_ptr<juce::File>& file);

    /** The part of the track to show, as fractions of its length. */
    void setVisibleRange (double start, double end);

    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::AudioThumbnail& getThumbnail() noexcept { return thumbnail; }
    juce::Rectangle<int> getDrawingArea() const noexcept { return drawingArea; }
    double getVisibleStart() const noexcept { return visibleStart; }
    double getVisibleEnd() const noexcept { return visibleEnd; }

private:
    static constexpr int channelsDrawn = 2;

    /** Makes the images for the size in physical pixels, and the frame layer. */
    void renderFrame (juce::Rectangle<int> physicalBounds, float scale);

    /** The frame layer, then both channels over it. */
    void renderChannels();

    /** The min/max of every pixel column of the drawing area for the visible span, per channel. */
    void updateColumnLevels (int columns);

    /** The rows a channel covers in a pixel column of the drawing; empty where it has no level. */
    juce::Range<int> columnSpan (int channel, size_t column) const;

    /** The first channel opaque, then the second one in its fainter colour. */
    void drawChannels (juce::Image::BitmapData& pixels, juce::Colour colour0, juce::Colour colour1) const;

    /** The channels must be drawn again (and, with the frame, the frame too) at the next paint. */
    void invalidate (bool frameToo);

    // The thumbnail reads through both while it lives; they are declared first, so they go last.
    juce::SharedResourcePointer<model::KovraAudioFormatManager> formatManager;
    std::shared_ptr<juce::AudioThumbnailCache> cache;
    juce::AudioThumbnail thumbnail;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> thumbnailListener{thumbnail, *this};

    juce::Colour channel0Colour;
    juce::Colour channel1Colour;
    juce::Colour fillColour;
    juce::Rectangle<int> drawingArea;
    double visibleStart = 0.0;
    double visibleEnd = 1.0;

    std::array<std::vector<std::pair<float, float>>, channelsDrawn> columnLevels; // minimum, maximum
    int channelsWithLevels = 0;
    juce::Image frameLayer;
    juce::Image drawing;
    float drawingScale = 1.0f;
    juce::Rectangle<int> physicalArea;
    bool channelsUpToDate = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Waveform)
};

} // namespace UI
