#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "views/PlayHead.h"
#include "views/VisibleRange.h"

namespace UI
{

/** The playhead overlay of the time strip: places its marker at the
    transport's "current_time" within the visible range, hides it outside the
    range (or while the track has no length), and moves playback to a click.

    While the track area follows playback it switches the marker's own
    tracking off and moves the range instead. Message thread only.
*/
class PlayHeadView : public juce::Component, public KovraValueTreeListener
{
public:
    /** A release this many pixels or more from its press is a drag, which moves nothing. */
    static constexpr int clickTolerance = 2;

    PlayHeadView (KovraValueTree handle, int triangleTop, int lineTop, int rulerHeight);

    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    /** Moves to a time kept inside the track and, if asked, writes it as "current_time". */
    void setCurrentTime (double seconds, bool writeToNode);

    void setVisibleRange (double start, double end);
    void setMovesWithTime (bool shouldMove) noexcept { movesWithTime = shouldMove; }
    bool getMovesWithTime() const noexcept { return movesWithTime; }

    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;

    double getCurrentTime() const noexcept { return currentTime; }
    double getEndTime() const noexcept { return endTime; }
    PlayHead& getHead() noexcept { return head; }

private:
    juce::ValueTree transportNode() const { return transportListener.getNode(); }

    void moveHead (double time, double trackLength);
    void placeHead();

    PlayHead head;
    double position = 0.0;
    double headWidth;
    double currentTime = 0.0;
    double endTime = 0.0;
    bool movesWithTime = true;
    VisibleRange range;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> transportListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayHeadView)
};

} // namespace UI
