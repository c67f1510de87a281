#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "views/Waveform.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace UI
{

/** One row of the track area: a control panel on the left and the track's
    waveform on the right, inside a frame.

    The derived rows make the panel and follow their own node (the original
    track or a stem); the row keeps a share of the track's file, so the file
    object outlives nothing that draws it. Message thread only.
*/
class TrackView : public juce::Component, public KovraValueTreeListener
{
public:
    TrackView (KovraValueTree handle, std::shared_ptr<juce::AudioThumbnailCache> thumbnailCache,
               juce::Colour colour, int panelWidth);

    /** Called whenever the row's activation is read or decided; the base does nothing. */
    virtual void activationChanged (bool isActive);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Keeps a share of the file and draws it. */
    void setTrackFile (std::shared_ptr<juce::File> file);

    /** The part of the track the waveform shows, as fractions of its length. */
    void setVisibleRange (double start, double end);

    /** The track node's "activated". */
    bool isActivated() const;

    juce::ValueTree getTrackNode() const { return trackListener.getNode(); }
    Waveform& getWaveform() noexcept { return waveform; }
    juce::Component* getControlPanel() const noexcept { return controlPanel.get(); }

protected:
    /** Finds the row's node of that kind, follows it, shows its activation and draws its file. */
    template <typename Track>
    void attachToTrack (const KovraValueTree& handle, const juce::Identifier& kind);

    /** Makes the panel a visible child, owned by the row. */
    void setControlPanel (std::unique_ptr<juce::Component> panel);

    std::unique_ptr<juce::Component> controlPanel;
    Waveform waveform;
    const int panelWidth;
    std::shared_ptr<juce::File> trackFile;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> trackListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackView)
};

} // namespace UI
