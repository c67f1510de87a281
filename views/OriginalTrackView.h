#pragma once

#include "views/TrackControlPanelOriginalView.h"
#include "views/TrackView.h"

namespace UI
{

/** The row of the project's original track, under the ruler band.

    Its waveform is greyed while the original track is not heard ("activated"
    false), which is the case whenever the stems play.
*/
class OriginalTrackView : public TrackView
{
public:
    /** Raises KovraValueTreeException when the project has no original-track node or the node lacks
        "activated" or "file". */
    OriginalTrackView (KovraValueTree projectHandle,
                       std::shared_ptr<juce::AudioThumbnailCache> thumbnailCache, juce::Colour colour,
                       int panelWidth, const juce::String& name);
    ~OriginalTrackView() override;

    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    TrackControlPanelOriginalView& getPanel() const noexcept { return *panel; }

private:
    TrackControlPanelOriginalView* panel = nullptr; // owned as the row's control panel

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OriginalTrackView)
};

} // namespace UI
