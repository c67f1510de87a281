#pragma once

#include "views/TrackControlPanelStemView.h"
#include "views/TrackView.h"

namespace UI
{

/** The row of one stem of the shown separation.

    The row never reacts to its node: the separated tracks view runs the
    activation rule and tells each row whether its stem is heard, which the
    row writes into its node's "activated" and shows on its waveform and
    panel.
*/
class StemTrackView : public TrackView
{
public:
    /** Raises KovraValueTreeException when the stem node or one of its properties is missing. */
    StemTrackView (KovraValueTree stemHandle, std::shared_ptr<juce::AudioThumbnailCache> thumbnailCache,
                   juce::Colour colour, int panelWidth, const juce::String& name, juce::KeyPress shortcutKey);
    ~StemTrackView() override;

    void attachTo (KovraValueTree handle) override;
    void activationChanged (bool isActive) override;

    /** Shows the decision and, if asked, writes it to the node (which tells the others only on a change). */
    void setActivated (bool active, bool writeToNode);

    bool isSoloed() const noexcept { return panel != nullptr && panel->isSoloed(); }
    bool isMuted() const noexcept { return panel != nullptr && panel->isMuted(); }

    /** Switches Solo off and writes it, as a click would without the click. */
    void clearSolo();

    /** The node's "track_name". */
    juce::String getTrackName() const;

    TrackControlPanelStemView& getPanel() const noexcept { return *panel; }

private:
    TrackControlPanelStemView* panel = nullptr; // owned as the row's control panel

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemTrackView)
};

} // namespace UI
