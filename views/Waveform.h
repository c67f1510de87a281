#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "model/KovraAudioFormatManager.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <memory>

namespace UI
{

/** The audio of one track file in a track row, drawn from its thumbnail over
    the part of the track the track area shows.

    Both channels are overlaid in the row's colour, the second one fainter;
    while the row is not heard (the waveform disabled) both are drawn grey and
    the inner frame is left out. The thumbnail is filled on the shared cache's
    thread, which also hands back a file it already holds without reading it
    again; every progress report repaints, so the drawing grows while the file
    is read. Painting only reads the thumbnail. Message thread only.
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Waveform)
};

} // namespace UI
