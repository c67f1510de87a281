/*
 * Lays out one row of the track area and ties it to a track node. Attaching switches the listener
 * to the node, passes its activation to the waveform and to a hook for subclasses, then hands over
 * the file the node's track object holds. Range changes go straight through to the waveform.
 */
#include "views/TrackView.h"

#include "foundation/tree/Identifiers.h"
#include "model/OriginalTrack.h"
#include "model/StemTrack.h"
#include "ui/Palette.h"
#include "views/ViewConstants.h"

namespace UI
{

TrackView::TrackView (KovraValueTree handle, std::shared_ptr<juce::AudioThumbnailCache> thumbnailCache,
                      juce::Colour colour, int width)
    : KovraValueTreeListener (handle), waveform (handle, std::move (thumbnailCache), colour),
      panelWidth (width)
{
    JUCE_ASSERT_MESSAGE_THREAD
    addAndMakeVisible (waveform);
}

void TrackView::activationChanged (bool) {}

void TrackView::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (palette::frame));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void TrackView::resized()
{
    // The row may be laid out before it has a panel; the waveform starts at panelWidth either way.
    if (controlPanel != nullptr)
        controlPanel->setBounds (0, 0, panelWidth, getHeight());

    waveform.setBounds (panelWidth, 0, getWidth() - panelWidth, getHeight());
}

void TrackView::setTrackFile (std::shared_ptr<juce::File> file)
{
    trackFile = std::move (file);
    waveform.setSource (trackFile);
}

void TrackView::setVisibleRange (double start, double end)
{
    waveform.setVisibleRange (start, end);
}

bool TrackView::isActivated() const
{
    return KovraValueTree::getBool (getTrackNode(), ids::activated);
}

void TrackView::setControlPanel (std::unique_ptr<juce::Component> panel)
{
    controlPanel = std::move (panel);
    addAndMakeVisible (*controlPanel);
    // The row's own size has not changed, so JUCE would not lay out the new panel by itself.
    resized();
}

// Track has to match the kind of node, since the stored address is cast to it unchecked.
template <typename Track>
void TrackView::attachToTrack (const KovraValueTree& handle, const juce::Identifier& kind)
{
    JUCE_ASSERT_MESSAGE_THREAD

    trackListener.attach (KovraValueTree::getChild (handle, kind));

    const auto active = KovraValueTree::getBool (getTrackNode(), ids::activated);
    waveform.setEnabled (active);
    activationChanged (active);

    // The node holds the address of its track object, whose first member is the file.
    const auto* track = static_cast<const Track*> (KovraValueTree::getPointer (getTrackNode(), ids::file));
    setTrackFile (track != nullptr ? track->file : nullptr);
}

// The template's body is visible only here, so rows can link against just these two track types.
template void TrackView::attachToTrack<model::OriginalTrack> (const KovraValueTree&, const juce::Identifier&);
template void TrackView::attachToTrack<model::StemTrack> (const KovraValueTree&, const juce::Identifier&);

} // namespace UI
