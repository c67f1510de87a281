#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "views/PlayHeadView.h"
#include "views/SelectionView.h"
#include "views/TimeBarView.h"

namespace UI
{

/** The time strip over the waveform column of the track area: the ruler,
    the selection, the playhead and the horizontal scroll bar, back to front.

    None of its children takes the mouse: the strip receives every event and
    routes it, a press in the bottom 10 px to the visible scroll bar and every
    other one to the playhead and then the selection. The track area tells it
    the visible range and listens to its scroll bar. Message thread only.
*/
class TimeView : public juce::Component, public KovraValueTreeListener
{
public:
    static constexpr int rulerHeight = 40;
    static constexpr int scrollBarHeight = 10;
    static constexpr int playHeadTriangleTop = 20;
    static constexpr int playHeadLineTop = 33;

    /** The handle is the track area's: the root with the project's index prefix. */
    explicit TimeView (KovraValueTree handle);
    ~TimeView() override;

    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void setVisibleRange (double start, double end);
    void setPlayHeadMovesWithTime (bool shouldMove);

    /** The playhead's time as a fraction of the whole track; 0 while the track has no length. */
    double getPlayHeadPosition() const;

    /** The transport's selection as fractions of the whole track; 0 while the track has no length. */
    double getSelectionBegin() const;
    double getSelectionEnd() const;
    bool hasSelection() const noexcept { return selectionView.hasSelection(); }

    juce::ScrollBar& getScrollBar() noexcept { return scrollBar; }
    TimeBarView& getTimeBar() noexcept { return timeBar; }
    PlayHeadView& getPlayHeadView() noexcept { return playHeadView; }
    SelectionView& getSelectionView() noexcept { return selectionView; }

private:
    double ofTrackLength (const juce::Identifier& property) const;

    TimeBarView timeBar;
    PlayHeadView playHeadView;
    SelectionView selectionView;
    juce::ScrollBar scrollBar{false};
    bool scrollBarHasMouse = false;
    VisibleRange range{0.0, 0.0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeView)
};

} // namespace UI
