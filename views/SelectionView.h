#pragma once

#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "views/SelectionRect.h"
#include "views/SelectionTriangle.h"
#include "views/VisibleRange.h"

namespace UI
{

/** The selection overlay of the time strip.

    A drag of more than 10 px shows a selection between the press and the
    mouse; its two handles (the 10 px inside each edge) drag its edges, which
    keep 10 px apart and swap roles when one is dragged past the other. A
    release publishes the selection as the transport's "selection_begin" and
    "selection_end" (after "timestamp_stop", its begin); a click outside it
    clears it (the whole track becomes the selection); every press sets the
    point playback returns to on stop. With "return_on_stop" on, that point
    shows as a thin bar while no selection is shown.

    Times it publishes always lie within the track, also for a drag that left
    the strip. Until the track has a length it shows and reports no selection.
    Message thread only.
*/
class SelectionView : public juce::Component, public KovraValueTreeListener
{
public:
    enum State
    {
        selectionShown = 0,
        noSelection = 1
    };

    enum DragMode
    {
        noHandle = 0,
        draggingBegin = 1,
        draggingEnd = 2
    };

    static constexpr int top = 20;
    static constexpr int handleSize = 10;
    static constexpr int dragThreshold = 10;

    /** Follows the transport node of the root under the handle and takes its selection. */
    explicit SelectionView (KovraValueTree handle);

    /** Leaves the transport without a selection (-1 and -1). */
    ~SelectionView() override;

    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    /** The whole track becomes the selection, none is shown. */
    void clearSelection();

    /** Keeps the selection on its times while the range changes. */
    void setVisibleRange (double start, double end);

    void updateLayout();
    void updateStopMarker();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;

    /** A selection is shown, over a track that has a length. */
    bool hasSelection() const noexcept;

    int getState() const noexcept { return state; }
    int getDragMode() const noexcept { return dragMode; }
    double getTrackLength() const noexcept { return trackLength; }
    double getBegin() const noexcept { return begin; }
    double getEnd() const noexcept { return end; }
    double getStopMarkerX() const noexcept { return stopMarkerX; }
    SelectionTriangle& getBeginHandle() noexcept { return beginHandle; }
    SelectionTriangle& getEndHandle() noexcept { return endHandle; }
    SelectionRect& getBeginLine() noexcept { return beginLine; }
    SelectionRect& getEndLine() noexcept { return endLine; }
    SelectionRect& getBody() noexcept { return body; }
    SelectionRect& getStopMarker() noexcept { return stopMarker; }

private:
    juce::ValueTree transportNode() const { return transportListener.getNode(); }

    void chooseHandle (double x, int pressX, int distance, int beginX, int endX);
    void dragBegin (double x);
    void dragEnd (double x);

    /** The track time at a fraction of the width, kept within the track. */
    double timeAt (double fraction) const;

    /** Where a time lies across the width; 0 while times have no place. */
    double fractionOf (double seconds) const;

    /** A fraction of the width under the old range, moved to where the same time lies now. */
    double convert (double fraction, const VisibleRange& from) const;

    void write (const juce::Identifier& property, double value);
    bool returnsOnStop() const;

    int state = noSelection;
    int dragMode = noHandle;
    double trackLength = 0.0;
    double begin = 0.0;
    double end = 0.0;
    bool beginHovered = false;
    bool endHovered = false;
    double committedBegin = -1.0;
    double committedEnd = -1.0;
    double stopMarkerX = 0.0;
    SelectionTriangle beginHandle{true};
    SelectionTriangle endHandle{false};
    SelectionRect beginLine{0.4f};
    SelectionRect endLine{0.4f};
    SelectionRect body{0.07f};
    SelectionRect stopMarker{0.3f};
    VisibleRange range;
    settings::SharedSettings settings;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> transportListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectionView)
};

} // namespace UI
