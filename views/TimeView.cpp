/*
 * Stacks a ruler, a selection, a playhead and a scroll bar, and shares mouse events and the
 * visible range among them. The children ignore the mouse, so events arrive here and are passed on
 * in the receiver's coordinates. mouseDown() decides whether the scroll bar or the two overlays
 * own a gesture, and drag and release follow that choice. Positions are given out as fractions of
 * the track, the unit the scroll bar's limits of 0 to 1 use.
 */
#include "views/TimeView.h"

#include "foundation/tree/Identifiers.h"

namespace UI
{

TimeView::TimeView (KovraValueTree handle)
    : KovraValueTreeListener (handle), timeBar (handle),
      playHeadView (handle, playHeadTriangleTop, playHeadLineTop, rulerHeight), selectionView (handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    playHeadView.setAlwaysOnTop (true);
    // Being always on top keeps the playhead above the selection, though the selection is added
    // after it; the scroll bar, added last, ends above both.
    scrollBar.setAlwaysOnTop (true);
    scrollBar.setRangeLimits (0.0, 1.0, juce::dontSendNotification);

    for (auto* child :
         std::initializer_list<juce::Component*>{&timeBar, &playHeadView, &selectionView, &scrollBar})
    {
        addAndMakeVisible (child);
        child->setInterceptsMouseClicks (false, false);
    }
}

TimeView::~TimeView() = default;

void TimeView::resized()
{
    timeBar.setBounds (0, 0, getWidth(), rulerHeight);
    // Both overlays span the whole strip, so the playhead's top offsets count from the strip's top
    // edge.
    playHeadView.setBounds (getLocalBounds());
    selectionView.setBounds (getLocalBounds());
    scrollBar.setBounds (0, getHeight() - scrollBarHeight, getWidth(), scrollBarHeight);
}

void TimeView::mouseMove (const juce::MouseEvent& e)
{
    selectionView.mouseMove (e.getEventRelativeTo (&selectionView));
}

void TimeView::mouseDown (const juce::MouseEvent& e)
{
    // The bar hides itself while the whole track is shown; the overlays then have the bottom strip too.
    scrollBarHasMouse = e.y > getHeight() - scrollBarHeight && scrollBar.isVisible();

    // The choice is kept until release, so a drag that leaves the bottom strip keeps moving the
    // scroll bar.
    if (scrollBarHasMouse)
    {
        scrollBar.mouseDown (e.getEventRelativeTo (&selectionView));
        return;
    }

    playHeadView.mouseDown (e.getEventRelativeTo (&playHeadView));
    selectionView.mouseDown (e.getEventRelativeTo (&selectionView));
}

void TimeView::mouseDrag (const juce::MouseEvent& e)
{
    if (scrollBarHasMouse)
    {
        scrollBar.mouseDrag (e.getEventRelativeTo (&selectionView));
        return;
    }

    playHeadView.mouseDrag (e.getEventRelativeTo (&playHeadView));
    selectionView.mouseDrag (e.getEventRelativeTo (&selectionView));
}

void TimeView::mouseUp (const juce::MouseEvent& e)
{
    if (scrollBarHasMouse)
    {
        scrollBar.mouseUp (e.getEventRelativeTo (&selectionView));
        // Cleared only after the scroll bar has had its release, which ends its drag.
        scrollBarHasMouse = false;
        return;
    }

    playHeadView.mouseUp (e.getEventRelativeTo (&playHeadView));
    selectionView.mouseUp (e.getEventRelativeTo (&selectionView));
}

void TimeView::setVisibleRange (double start, double end)
{
    range = {start, end};
    // Takes a start and a size, not an end: 0.25 to 0.75 is passed as 0.25 and 0.5. No
    // notification is sent, or the track area, which listens to this bar, would be told of a range
    // it has just set.
    scrollBar.setCurrentRange (start, end - start, juce::dontSendNotification);
    timeBar.setVisibleRange (start, end);
    playHeadView.setVisibleRange (start, end);
    selectionView.setVisibleRange (start, end);
}

void TimeView::setPlayHeadMovesWithTime (bool shouldMove)
{
    playHeadView.setMovesWithTime (shouldMove);
}

double TimeView::getPlayHeadPosition() const
{
    const auto length = playHeadView.getEndTime();
    return length > 0.0 ? playHeadView.getCurrentTime() / length : 0.0;
}

double TimeView::ofTrackLength (const juce::Identifier& property) const
{
    // Read from the tree on each call, so the result follows the model without a copy kept here.
    const auto transport = KovraValueTree::getChild (KovraValueTree (valueTree.tree), ids::transportPlayer);
    const auto seconds = KovraValueTree::getDouble (transport, property);
    const auto length = selectionView.getTrackLength();
    // 30 s in a 120 s track gives 0.25; the test avoids dividing by a length of 0.
    return length > 0.0 ? seconds / length : 0.0;
}

double TimeView::getSelectionBegin() const
{
    return ofTrackLength (ids::selectionBegin);
}

double TimeView::getSelectionEnd() const
{
    return ofTrackLength (ids::selectionEnd);
}

} // namespace UI
