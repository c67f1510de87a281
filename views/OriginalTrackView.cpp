/*
 * Builds the original track's row on top of TrackView and enables or greys its waveform from the
 * track node's "activated" property. The constructor installs the control panel first and attaches
 * to the project last; later changes arrive through propertyChanged.
 */
#include "views/OriginalTrackView.h"

#include "foundation/tree/Identifiers.h"
#include "model/OriginalTrack.h"

namespace UI
{

OriginalTrackView::OriginalTrackView (KovraValueTree projectHandle,
                                      std::shared_ptr<juce::AudioThumbnailCache> thumbnailCache,
                                      juce::Colour colour, int width, const juce::String& name)
    : TrackView (projectHandle, std::move (thumbnailCache), colour, width)
{
    auto ownPanel = std::make_unique<TrackControlPanelOriginalView> (projectHandle, name);
    // Taken before ownership moves to the row on the next line; the pointer is valid only while
    // the row keeps this panel.
    panel = ownPanel.get();
    setControlPanel (std::move (ownPanel));
    attachTo (projectHandle);
}

OriginalTrackView::~OriginalTrackView() = default;

void OriginalTrackView::attachTo (KovraValueTree handle)
{
    attachToTrack<model::OriginalTrack> (handle, ids::originalTrack);
}

void OriginalTrackView::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! KovraValueTree::isSameType (changed, getTrackNode()) || property != ids::activated)
        return;

    const auto active = KovraValueTree::getBool (changed, ids::activated);
    waveform.setEnabled (active);
    activationChanged (active);
}

} // namespace UI
