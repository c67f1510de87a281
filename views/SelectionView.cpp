/*
 * Shows a selection over the time strip and edits it with the mouse, keeping its edges as
 * fractions of the view's width under the current visible range. A press sets the stop point, a
 * drag picks a handle and moves one edge, and the release writes the edges to the transport node
 * as times. The view's own writes don't come back to propertyChanged, so each method updates its
 * fields itself. Changed fields reach the screen through updateLayout, which must run after them.
 * The view takes no clicks, so mouse events have to be handed to it.
 */
#include "views/SelectionView.h"

#include "foundation/settings/SettingsKeys.h"
#include "foundation/tree/Identifiers.h"

namespace UI
{

namespace
{
constexpr double noTime = -1.0;
constexpr int stopMarkerWidth = 2;

int pixel (double position)
{
    return VisibleRange::toPixel (position);
}

bool within (double x, double from, double to)
{
    return x >= from && x <= to;
}
} // namespace

SelectionView::SelectionView (KovraValueTree handle) : KovraValueTreeListener (handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setInterceptsMouseClicks (false, false);

    for (auto* child : std::initializer_list<juce::Component*>{&beginHandle, &endHandle, &beginLine, &endLine,
                                                               &body, &stopMarker})
        addAndMakeVisible (child);

    attachTo (KovraValueTree (handle.tree));
}

SelectionView::~SelectionView()
{
    write (ids::selectionBegin, noTime);
    write (ids::selectionEnd, noTime);
}

void SelectionView::attachTo (KovraValueTree handle)
{
    transportListener.attach (KovraValueTree::getChild (handle, ids::transportPlayer));
    // The length comes first, because fractionOf needs it to place the two times.
    trackLength = KovraValueTree::getDouble (transportNode(), ids::endTime);

    const auto b = KovraValueTree::getDouble (transportNode(), ids::selectionBegin);
    const auto e = KovraValueTree::getDouble (transportNode(), ids::selectionEnd);
    begin = fractionOf (b);
    end = fractionOf (e);

    // -1 in either time means none is set; the whole track is then written as the selection.
    if (b != noTime && e != noTime && range.canMap (trackLength))
        state = selectionShown;
    else
        clearSelection();
}

void SelectionView::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! KovraValueTree::isSameType (changed, transportNode()))
        return;

    if (property == ids::endTime)
    {
        trackLength = changed.getProperty (ids::endTime, 0.0);
        clearSelection();
        updateLayout();
    }
    else if (property == ids::timestampStop)
    {
        // Only writes by others arrive here. The marker is kept in pixels, so the fraction is
        // scaled by the width.
        const auto x = fractionOf (KovraValueTree::getDouble (changed, ids::timestampStop)) * getWidth();

        if (x != stopMarkerX)
        {
            stopMarkerX = x;
            updateStopMarker();
        }
    }
}

// Leaves the layout to the caller. The edges may fall outside 0..1 while the range shows only part
// of the track.
void SelectionView::clearSelection()
{
    begin = fractionOf (0.0);
    end = fractionOf (trackLength);
    write (ids::selectionBegin, 0.0);
    write (ids::selectionEnd, trackLength);
    state = noSelection;
}

bool SelectionView::hasSelection() const noexcept
{
    return state != noSelection && trackLength > 0.0;
}

void SelectionView::setVisibleRange (double start, double finish)
{
    // convert maps from the old range to the one in the field, so the old one is saved and the
    // field set before any edge moves. Going from 0..1 to 0.25..0.75, an edge at 0.25 moves to 0
    // and one at 0.5 stays.
    const auto previous = range;
    range = {start, finish};

    begin = convert (begin, previous);
    end = convert (end, previous);
    committedBegin = convert (committedBegin, previous);
    committedEnd = convert (committedEnd, previous);

    if (getWidth() > 0)
    {
        const auto x = convert (stopMarkerX / getWidth(), previous) * getWidth();

        if (x != stopMarkerX)
            stopMarkerX = x;
    }

    updateLayout();
}

double SelectionView::convert (double fraction, const VisibleRange& from) const
{
    if (! from.canMap (trackLength) || ! range.canMap (trackLength))
        return fraction;

    return range.fractionOf (from.timeAt (fraction, trackLength), trackLength);
}

double SelectionView::timeAt (double fraction) const
{
    const auto time = range.timeAt (fraction, trackLength);
    // A drag may leave the strip, giving a fraction below 0 or above 1; the time is cut to the
    // track.
    return std::isfinite (time) ? juce::jlimit (0.0, juce::jmax (0.0, trackLength), time) : 0.0;
}

double SelectionView::fractionOf (double seconds) const
{
    return range.canMap (trackLength) ? range.fractionOf (seconds, trackLength) : 0.0;
}

void SelectionView::write (const juce::Identifier& property, double value)
{
    if (transportNode().isValid())
        transportNode().setPropertyExcludingListener (this, property, value, nullptr);
}

bool SelectionView::returnsOnStop() const
{
    auto* file = settings->getUserSettings();
    return file != nullptr && file->getBoolValue (settings_keys::returnOnStop.toString(), false);
}

void SelectionView::mouseMove (const juce::MouseEvent& e)
{
    const auto width = (double)getWidth();
    const auto x = (double)e.position.x;
    const auto beginX = pixel (width * begin);
    const auto endX = pixel (width * end);
    // With edges at 100 and 200 px the zones are 100..110 and 190..200, ends included.
    const auto nowBegin = within (x, beginX, beginX + handleSize);
    const auto nowEnd = within (x, endX - handleSize, endX);

    if (nowBegin != beginHovered || nowEnd != endHovered)
    {
        beginHovered = nowBegin;
        endHovered = nowEnd;
        updateLayout();
    }
}

void SelectionView::mouseDown (const juce::MouseEvent& e)
{
    dragMode = noHandle;
    stopMarkerX = e.position.x;

    if (getWidth() > 0)
        write (ids::timestampStop, timeAt (stopMarkerX / getWidth()));
}

void SelectionView::mouseDrag (const juce::MouseEvent& e)
{
    const auto width = (double)getWidth();

    if (width <= 0.0)
        return;

    const auto x = (double)e.position.x;
    const auto distance = e.getDistanceFromDragStartX();

    // Over a track without a length there is nothing to select.
    if (state == noSelection && std::abs (distance) > dragThreshold && range.canMap (trackLength))
        state = selectionShown;

    // Asked again on each event until a handle is chosen; after that only a swap in dragBegin or
    // dragEnd changes it during the drag.
    if (dragMode == noHandle)
        chooseHandle (x, e.getMouseDownX(), distance, pixel (width * begin), pixel (width * end));

    if (dragMode == draggingBegin)
        dragBegin (x);
    else if (dragMode == draggingEnd)
        dragEnd (x);

    updateLayout();
}

void SelectionView::chooseHandle (double x, int pressX, int distance, int beginX, int endX)
{
    const auto width = (double)getWidth();
    const auto onBegin = within (pressX, beginX, beginX + handleSize);
    const auto onEnd = within (pressX, endX - handleSize, endX);

    if (onBegin && onEnd)
    {
        // In a selection of 20 px or less the zones overlap and the press decides: with edges at
        // 100 and 112 px, 104 takes the begin and 105 the end.
        if (pressX < width * begin + handleSize / 2)
        {
            begin = x / width;
            dragMode = draggingBegin;
        }
        else
        {
            end = x / width;
            dragMode = draggingEnd;
        }
    }
    else if (onBegin)
    {
        dragMode = draggingBegin;
    }
    else if (onEnd)
    {
        dragMode = draggingEnd;
    }
    else if (distance < -dragThreshold)
    {
        // Outside both zones a new selection starts: the press becomes the resting edge, the mouse
        // the moving one. Up to 10 px either way nothing is chosen yet.
        end = pressX / width;
        begin = x / width;
        dragMode = draggingBegin;
    }
    else if (distance > dragThreshold)
    {
        begin = pressX / width;
        end = x / width;
        dragMode = draggingEnd;
    }
}

void SelectionView::dragBegin (double x)
{
    const auto width = (double)getWidth();
    // With the end at 200 px, limit is 190, and the begin rests there while the mouse is between
    // 190 and 210. From 210 on it becomes the end and the old end at 200 the begin, so the 10 px
    // gap holds at the swap.
    const auto limit = width * end - handleSize;

    if (x >= limit + 2 * handleSize)
    {
        // Dragged past the other edge: this handle becomes the end.
        begin = end;
        end = x / width;
        dragMode = draggingEnd;
        return;
    }

    if (x > limit)
        x = (double)pixel (limit);

    begin = juce::jmax (x, 0.0) / width;
}

void SelectionView::dragEnd (double x)
{
    const auto width = (double)getWidth();
    // The mirror of dragBegin: with the begin at 100 px the end rests at 110, and at 90 or less
    // the two swap.
    const auto limit = width * begin + handleSize;

    if (x <= limit - 2 * handleSize)
    {
        end = begin;
        begin = x / width;
        dragMode = draggingBegin;
        return;
    }

    if (x < limit)
        x = (double)pixel (limit);

    end = juce::jmin (x, width) / width;
}

void SelectionView::mouseUp (const juce::MouseEvent& e)
{
    const auto width = (double)getWidth();

    if (e.mouseWasDraggedSinceMouseDown())
    {
        write (ids::timestampStop, timeAt (begin));
        write (ids::selectionBegin, timeAt (begin));
        write (ids::selectionEnd, timeAt (end));
    }
    else
    {
        const auto x = (double)e.position.x;

        if (x < width * begin || x > width * end)
            clearSelection();

        // A click inside the selection moves the stop point to its begin; a click outside has just
        // cleared it, so the point from mouseDown stays.
        if (state != noSelection)
            write (ids::timestampStop, timeAt (begin));
    }

    // The edge lines are placed from these copies, so they stay at the last release while a handle
    // is dragged.
    committedBegin = begin;
    committedEnd = end;
    updateLayout();
}

void SelectionView::resized()
{
    updateLayout();
}

void SelectionView::updateLayout()
{
    const auto width = (double)getWidth();
    const auto height = getHeight();
    const auto shown = state == selectionShown;

    if (shown)
    {
        beginHandle.setBounds (pixel (width * begin), top, handleSize, handleSize);
        endHandle.setBounds (pixel (width * end - handleSize), top, handleSize, handleSize);
        beginHandle.setHighlighted (beginHovered);
        endHandle.setHighlighted (endHovered);
        beginHandle.repaint();
        endHandle.repaint();
    }

    beginHandle.setVisible (shown);
    endHandle.setVisible (shown);

    const auto linesShown = shown && (committedBegin != 0.0 || committedEnd != 1.0);

    if (linesShown)
    {
        beginLine.setBounds (pixel (width * committedBegin), top, 1, height - top);
        endLine.setBounds (pixel (width * committedEnd), top, 1, height - top);
    }

    beginLine.setVisible (linesShown);
    endLine.setVisible (linesShown);

    // One pixel wider than the distance, so the body also covers the end line's own pixel.
    if (shown)
        body.setBounds (pixel (width * begin), top, pixel ((end - begin) * width + 1), height - top);

    body.setVisible (shown);
    updateStopMarker();
}

void SelectionView::updateStopMarker()
{
    const auto shown = state != selectionShown && returnsOnStop();

    // The bar ends at the stop point: at 100 px it covers 98 and 99.
    if (shown)
        stopMarker.setBounds (pixel (stopMarkerX - stopMarkerWidth), top, stopMarkerWidth, getHeight() - top);

    stopMarker.setVisible (shown);
}

} // namespace UI
