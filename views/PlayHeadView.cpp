/*
 * Moves a marker across a strip as the playback time, the track length or the visible range
 * changes. Node changes come in through propertyChanged and clicks through setCurrentTime, which
 * also writes the time back to the node with this listener left out. moveHead turns a time into a
 * fraction of the strip, and placeHead turns that fraction into pixels.
 */
#include "views/PlayHeadView.h"

#include "foundation/tree/Identifiers.h"

namespace UI
{

PlayHeadView::PlayHeadView (KovraValueTree handle, int triangleTop, int lineTop, int)
    : KovraValueTreeListener (handle), head (triangleTop, lineTop, lineTop - triangleTop),
      headWidth (lineTop - triangleTop)
{
    JUCE_ASSERT_MESSAGE_THREAD

    placeHead();
    addAndMakeVisible (head);
    attachTo (KovraValueTree (handle.tree));
}

void PlayHeadView::attachTo (KovraValueTree handle)
{
    transportListener.attach (KovraValueTree::getChild (handle, ids::transportPlayer));

    // The length first, so that the position is kept inside the loaded track, not inside 0..0.
    auto node = transportNode();
    propertyChanged (node, ids::endTime);
    propertyChanged (node, ids::currentTime);
}

void PlayHeadView::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! KovraValueTree::isSameType (changed, transportNode()))
        return;

    if (property == ids::currentTime)
    {
        const auto time = juce::jlimit (0.0, endTime, KovraValueTree::getDouble (changed, ids::currentTime));

        if (time != currentTime)
        {
            // With movesWithTime off the time is still recorded, so the next change of length or
            // visible range places the marker by it.
            if (movesWithTime)
                moveHead (time, endTime);

            currentTime = time;
        }
    }
    else if (property == ids::endTime)
    {
        const auto length = KovraValueTree::getDouble (changed, ids::endTime);

        if (length != endTime)
        {
            moveHead (currentTime, length);
            endTime = length;
        }
    }
}

void PlayHeadView::setCurrentTime (double seconds, bool writeToNode)
{
    // NaN fails every comparison, so it would pass through jlimit and be stored as the time.
    if (std::isnan (seconds))
        return;

    const auto time = juce::jlimit (0.0, endTime, seconds);

    if (time == currentTime)
        return;

    if (movesWithTime)
        moveHead (time, endTime);

    currentTime = time;

    if (writeToNode && transportNode().isValid())
        transportNode().setPropertyExcludingListener (this, ids::currentTime, time, nullptr);
}

void PlayHeadView::setVisibleRange (double start, double end)
{
    range = {start, end};
    moveHead (currentTime, endTime);
}

void PlayHeadView::moveHead (double time, double trackLength)
{
    // -1 stands for no position: it fails the test below, which hides the marker.
    position = range.canMap (trackLength) ? range.fractionOf (time, trackLength) : -1.0;

    if (position >= 0.0 && position <= 1.0)
    {
        placeHead();
        head.setVisible (true);
    }
    else
    {
        head.setVisible (false);
    }
}

void PlayHeadView::placeHead()
{
    // Puts the marker's line on the position. With a headWidth of 12 the left edge lies 6 pixels
    // before it and the marker is 13 wide, whose centre, rounded down in PlayHead, is 6 again.
    const auto left = (int)(VisibleRange::toPixel (getWidth() * position) - headWidth * 0.5);
    head.setBounds (left, 0, (int)headWidth + 1, getHeight());
}

void PlayHeadView::resized()
{
    placeHead();
}

void PlayHeadView::mouseUp (const juce::MouseEvent& e)
{
    // A longer drag is not a click, and an empty strip would make the division below divide by
    // zero.
    if (std::abs (e.getDistanceFromDragStartX()) >= clickTolerance || getWidth() <= 0)
        return;

    // A release just outside the strip still falls within its track.
    const auto fraction = juce::jlimit (0.0, 1.0, (double)e.position.x / getWidth());
    setCurrentTime (range.timeAt (fraction, endTime), true);
}

} // namespace UI
