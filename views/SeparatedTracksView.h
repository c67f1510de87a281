#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "views/StemTrackView.h"

#include <memory>
#include <vector>

namespace UI
{

/** The rows of the stems of one separation, stacked in stem order in four
    slots of up to 150 px, and the decision which of those stems are heard.

    It follows the separation node, which also reports its stems' changes: a
    change of any stem's "solo" or "mute" (whoever wrote it) and a change of
    the original track's activation run the activation rule (StemActivation)
    over all rows, and each row writes the result into its node's "activated",
    where the audio engine picks it up. A Solo turned on switches the other
    Solos off unless exactly Shift or exactly Ctrl is held. The set of rows is
    fixed: another separation gets a new view. Message thread only.
*/
class SeparatedTracksView : public juce::Component, public KovraValueTreeListener
{
public:
    static constexpr int rowHeight = 150;
    static constexpr int minimumRowHeight = 60;
    static constexpr int rowSlots = 4;

    /** One row's state for the export dialog. */
    struct StemState
    {
        bool audible;
        juce::String trackName;
    };

    /** Builds the rows of the separation under the handle; raises KovraValueTreeException when the
        separation, a stem node or one of their properties is missing. */
    SeparatedTracksView (KovraValueTree separationHandle,
                         std::shared_ptr<juce::AudioThumbnailCache> thumbnailCache, bool originalActivated);
    ~SeparatedTracksView() override;

    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void resized() override;

    /** Some row has Solo on and Mute off. */
    bool isAnyStemSoloed() const;

    /** The row is heard by its Solo and Mute alone. */
    static bool isStemAudible (const StemTrackView& row, bool anySoloed);

    /** The row is heard, the original track's activation included. */
    bool isStemActive (const StemTrackView& row, bool anySoloed) const;

    /** Runs the activation rule over every row and writes each result. */
    void updateStemActivation();

    /** The original track's activation changed; runs the rule when it really did. */
    void setOriginalActivated (bool activated);

    std::vector<StemState> getStemStates() const;

    void setVisibleRange (double start, double end);

    /** Where the last row ends in the parent's coordinates; the view's own top when it has no rows. */
    int getRowsBottom() const;

    const std::vector<std::unique_ptr<StemTrackView>>& getRows() const noexcept { return rows; }

    /** The separation node was taken out of the model tree: the rows no longer reach the model. */
    bool isDetached() const { return ! separationNode().getParent().isValid(); }

private:
    juce::ValueTree separationNode() const { return separationListener.getNode(); }

    void buildLayout();
    void addRow (const KovraValueTree& separationHandle, int index);

    std::vector<std::unique_ptr<StemTrackView>> rows;
    std::shared_ptr<juce::AudioThumbnailCache> cache;
    bool originalActivated;
    juce::FlexBox layout;
    int layoutWidth = 0;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> separationListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeparatedTracksView)
};

} // namespace UI
