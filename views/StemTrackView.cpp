/*
 * Builds the row of one stem around its own control panel and carries each activation decision to
 * the waveform, the node and the panel.
 */
#include "views/StemTrackView.h"

#include "foundation/tree/Identifiers.h"
#include "model/StemTrack.h"

namespace UI
{

StemTrackView::StemTrackView (KovraValueTree stemHandle,
                              std::shared_ptr<juce::AudioThumbnailCache> thumbnailCache, juce::Colour colour,
                              int width, const juce::String& name, juce::KeyPress shortcutKey)
    : TrackView (stemHandle, std::move (thumbnailCache), colour, width)
{
    auto ownPanel = std::make_unique<TrackControlPanelStemView> (stemHandle, name, colour, shortcutKey);
    // The base takes ownership of the panel below, so the typed pointer is taken before the move
    // and stays valid only as long as the base keeps that panel.
    panel = ownPanel.get();
    setControlPanel (std::move (ownPanel));
    attachTo (stemHandle);
}

StemTrackView::~StemTrackView() = default;

void StemTrackView::attachTo (KovraValueTree handle)
{
    attachToTrack<model::StemTrack> (handle, ids::stemTrack);
}

void StemTrackView::activationChanged (bool isActive)
{
    if (panel != nullptr)
        panel->setActive (isActive);
}

void StemTrackView::setActivated (bool active, bool writeToNode)
{
    JUCE_ASSERT_MESSAGE_THREAD

    waveform.setEnabled (active);

    // The row's own listener is left out of the notification, so the panel is updated by the
    // direct call below.
    if (writeToNode && getTrackNode().isValid())
        getTrackNode().setPropertyExcludingListener (this, ids::activated, active, nullptr);

    activationChanged (active);
}

void StemTrackView::clearSolo()
{
    if (panel != nullptr)
        panel->clearSolo();
}

juce::String StemTrackView::getTrackName() const
{
    return KovraValueTree::getString (getTrackNode(), ids::trackName);
}

} // namespace UI
