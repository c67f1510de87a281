#pragma once

#include "foundation/tree/ScopedListener.h"
#include "views/TrackControlPanelView.h"

#include <juce_analytics/juce_analytics.h>

namespace UI
{

/** The control panel of the original track: its name and the "Source" toggle,
    which makes the project play the imported file itself instead of the stems.

    The toggle mirrors the original-track node's "activated" and writes it when
    clicked; while it is on, the stem rows make every stem inactive.
*/
class TrackControlPanelOriginalView : public TrackControlPanelView
{
public:
    /** Follows the original-track node under the project handle; raises KovraValueTreeException when
        the node or its "activated" is missing. */
    TrackControlPanelOriginalView (KovraValueTree projectHandle, const juce::String& title);
    ~TrackControlPanelOriginalView() override;

    void resized() override;
    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    juce::TextButton& getSourceButton() noexcept { return sourceButton; }

private:
    juce::ValueTree originalNode() const { return originalListener.getNode(); }

    void buildLayout();

    juce::TextButton sourceButton;
    std::unique_ptr<juce::ButtonTracker> sourceTracker;
    juce::FlexBox layout;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> originalListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackControlPanelOriginalView)
};

} // namespace UI
