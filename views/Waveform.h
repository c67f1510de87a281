#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "model/KovraAudioFormatManager.h"
#include "ui/Palette.h"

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
    static constexpr juce::uint32 disabledColour = palette::trough;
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

    /** Beyond this many columns from the track's start a column index no longer fits an int64 time grid. */
    static constexpr double maximumColumnIndex = 1.0e15;

    /** What changed since the last drawing: the range alone lets columns still in view be reused. */
    enum class Change
    {
        range,
        content,
        frame
    };

    void invalidate (Change change);

    /** Makes the images for the size in physical pixels, and the frame layer. */
    void renderFrame (juce::Rectangle<int> physicalBounds, float scale);

    /** Brings the drawing up to date: the frame layer with both channels over it. */
    void renderChannels();

    /** Moves the kept columns by whole columns and draws only the edges and the new ones. */
    void scrollColumns (juce::Image::BitmapData& pixels, const juce::Image::BitmapData& frame, int shift);

    /** The frame layer's pixels of those columns of the image, in every row. */
    void copyFrame (juce::Image::BitmapData& pixels, const juce::Image::BitmapData& frame, int fromX,
                    int toX) const;

    /** The min/max of those pixel columns of the drawing area, per channel, from the thumbnail. */
    void updateColumnLevels (int fromColumn, int toColumn);

    /** The rows a channel covers in a pixel column of the drawing; empty where it has no level. */
    juce::Range<int> columnSpan (int channel, size_t column) const;

    /** The first channel opaque, then the second one in its fainter colour, in those columns. */
    void drawColumns (juce::Image::BitmapData& pixels, int fromColumn, int toColumn) const;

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

    // The drawing's columns lie on a grid of columnSeconds from the track's start; column c of the
    // drawing area is grid column firstColumn + c.
    std::array<std::vector<std::pair<float, float>>, channelsDrawn> columnLevels; // minimum, maximum
    int channelsWithLevels = 0;
    juce::int64 firstColumn = 0;
    double columnSeconds = 0.0;
    bool columnsReusable = false;
    juce::Image frameLayer;
    juce::Image drawing;
    float drawingScale = 1.0f;
    juce::Rectangle<int> physicalArea;
    int edgeColumns = 0;
    bool channelsUpToDate = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Waveform)
};

} // namespace UI
