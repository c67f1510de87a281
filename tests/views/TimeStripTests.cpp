/*
 * Exercises the time strip with mouse events, transport properties and zoom, and reads back
 * bounds, rendered pixels and the times written to the transport. Three units meet: pixels across
 * the strip, fractions of the track for the visible range and the strip's selection, and seconds
 * in the model. Over the full 8 s, x 400 is fraction 0.5 and 4.0 s. makeStrip() comes first, and
 * press(), drag() and release() go in that order, because the later ones use the point and the
 * movement stored by the earlier.
 */
#include "foundation/settings/SettingsKeys.h"
#include "support/ComponentProbe.h"
#include "support/WriteRecorder.h"
#include "support/views/TrackAreaFixture.h"
#include "views/TimeView.h"

namespace
{
using test_support::WriteRecorder;
using Row = UI::TimeBarView::TickRow;

const juce::Colour labelColour (0xffdcdcdc);
// In the upper part of the ruler this is the ground, in the lower part the colour of the ticks: a
// match means empty at y 12 and a tick at y 30 or 36.
const juce::Colour rulerColour (0xff46506e);

/** A time strip 800 px wide over an 8 s track: a pixel is 10 ms. */
class TimeStripTest : public views_test::TrackAreaFixture
{
protected:
    UI::TimeView& makeStrip (double length = trackLength)
    {
        transport.setProperty (ids::endTime, length, nullptr);
        strip = std::make_unique<UI::TimeView> (projectHandle());
        strip->setBounds (200, 0, 800, 400);
        strip->setVisibleRange (0.0, 1.0);
        return *strip;
    }

    // Keeps the point, because the drags and the release that follow pass it on as the place of
    // the mouse-down and reuse its y. A y of 395 reaches the scroll bar.
    void press (float x, float y = 100.0f)
    {
        pressedAt = {x, y};
        strip->mouseDown (views_test::mouseAt (*strip, pressedAt, pressedAt, false));
    }

    void drag (float x)
    {
        strip->mouseDrag (views_test::mouseAt (*strip, {x, pressedAt.y}, pressedAt, true));
        // Once set, the flag holds until the release, so a drag that comes back to its start still
        // counts as moved.
        dragged = dragged || std::abs (x - pressedAt.x) > 0.0f;
    }

    void release (float x)
    {
        strip->mouseUp (
            views_test::mouseAt (*strip, {x, pressedAt.y}, pressedAt, dragged || x != pressedAt.x));
        dragged = false;
    }

    void click (float x)
    {
        press (x);
        release (x);
    }

    /** Selects from one x to another with a drag in steps, as a hand does. */
    void select (float from, float to)
    {
        press (from);

        for (int i = 1; i <= 4; ++i)
            drag (from + (to - from) * (float)i / 4.0f);

        release (to);
    }

    double node (const juce::Identifier& property) const { return transport[property]; }

    UI::SelectionView& selection() { return strip->getSelectionView(); }

    std::unique_ptr<UI::TimeView> strip;
    juce::Point<float> pressedAt;
    bool dragged = false;
};

bool rowIs (const Row& row, float threshold)
{
    return row.threshold == threshold;
}
} // namespace

TEST (TimeBar, RowsFollowTheVisibleSecondsAndLabelsShowHoursFromOneHourOn)
{
    // The row is the one with the smallest threshold that is not below the visible seconds: 3 s
    // and 5 s get 5, 700 s gets 1200. Past the largest threshold, as with 5000 s, the 3600 row is
    // used.
    const std::pair<double, float> cases[] = {{0.0, 0.025f},    {0.02, 0.025f},   {0.025, 0.025f},
                                              {0.03, 0.05f},    {3.0, 5.0f},      {5.0, 5.0f},
                                              {700.0, 1200.0f}, {5000.0, 3600.0f}};

    for (const auto& [seconds, threshold] : cases)
        EXPECT_TRUE (rowIs (UI::TimeBarView::chooseRow (seconds), threshold)) << seconds;

    // Seconds are cut, not rounded, so 0.999 reads 00:00. 7325 s is 2 * 3600 + 2 * 60 + 5, hence
    // 02:02:05.
    EXPECT_EQ (UI::TimeBarView::formatTickLabel (3600.0), "01:00:00");
    EXPECT_EQ (UI::TimeBarView::formatTickLabel (3570.0), "59:30");
    EXPECT_EQ (UI::TimeBarView::formatTickLabel (0.999), "00:00");
    EXPECT_EQ (UI::TimeBarView::formatTickLabel (7325.0), "02:02:05");
}

TEST_F (TimeStripTest, ThreeSecondsOverEightHundredPixelsTickEverySecondWithAMinorTickBetween)
{
    auto& strip = makeStrip (3.0);
    auto image = views_test::render (strip.getTimeBar());
    EXPECT_TRUE (rowIs (strip.getTimeBar().getCurrentRow(), 5.0f));

    // Labelled ticks at 0, 266 and 533 px (800 / 3 apart), a minor tick halfway in the lower part.
    for (const auto x : {0, 266, 533})
    {
        EXPECT_EQ (image.getPixelAt (x, 12), labelColour) << x;
        EXPECT_EQ (image.getPixelAt (x, 30), rulerColour) << x;
        EXPECT_EQ (image.getPixelAt (x + 133, 36), rulerColour) << x;
        EXPECT_NE (image.getPixelAt (x + 133, 28), rulerColour) << x;
    }

    EXPECT_EQ (image.getPixelAt (240, 12), rulerColour);

    // Zoomed to a few milliseconds the ticks are 1 ms apart and have no minor ticks.
    strip.setVisibleRange (0.0, 0.005);
    image = views_test::render (strip.getTimeBar());
    EXPECT_TRUE (rowIs (strip.getTimeBar().getCurrentRow(), 0.025f));
}

TEST_F (TimeStripTest, WithoutATrackLengthTheRulerDrawsOnlyItsBackgroundAndTheStripNothingElse)
{
    auto& strip = makeStrip (0.0);

    for (const auto& [start, end] : {std::pair<double, double>{0.0, 1.0}, {0.2, 0.4}, {0.5, 0.5}})
    {
        strip.setVisibleRange (start, end);
        const auto image = views_test::render (strip.getTimeBar());
        EXPECT_EQ (test_support::countPixels (image, image.getBounds(), labelColour, 30), 0);
        EXPECT_EQ (image.getPixelAt (400, 10), rulerColour);
    }

    EXPECT_FALSE (strip.getPlayHeadView().getHead().isVisible());
    EXPECT_EQ (strip.getPlayHeadPosition(), 0.0);

    // A drag over a track without length selects nothing and publishes only times inside 0..0.
    strip.setVisibleRange (0.0, 1.0);
    WriteRecorder recorder (transport);
    select (100.0f, 400.0f);
    EXPECT_FALSE (strip.hasSelection());
    EXPECT_EQ (strip.getSelectionBegin(), 0.0);
    EXPECT_EQ (strip.getSelectionEnd(), 0.0);

    // The only time inside a track of length 0 is 0, so each write the drag makes must carry it.
    for (const auto& write : recorder.writes)
        EXPECT_EQ ((double)write.second, 0.0) << write.first;

    views_test::render (strip);
}

TEST_F (TimeStripTest, AClickMovesThePlayheadAndADragOfTwoPixelsDoesNot)
{
    auto& strip = makeStrip();
    auto& head = strip.getPlayHeadView().getHead();

    // 2 s are 200 pixels; the head is 14 wide and centred there, so it starts at 193.
    playAt (2.0);
    EXPECT_TRUE (head.isVisible());
    EXPECT_EQ (head.getBounds(), juce::Rectangle<int> (193, 0, 14, 400));

    click (400.0f);
    EXPECT_EQ (node (ids::currentTime), 4.0);
    EXPECT_EQ (head.getX(), 393);

    // Two pixels of movement make this a drag and leave the time alone. One pixel, as in the next
    // pair, still counts as a click and takes the time of the release: 501 gives 5.01 s.
    press (500.0f);
    release (502.0f);
    EXPECT_EQ (node (ids::currentTime), 4.0);

    press (500.0f);
    release (501.0f);
    EXPECT_DOUBLE_EQ (node (ids::currentTime), 5.01);

    // Outside the visible range the head hides; the model's time is kept inside the track.
    strip.setVisibleRange (0.75, 1.0);
    EXPECT_FALSE (head.isVisible());
    playAt (20.0);
    EXPECT_EQ (strip.getPlayHeadView().getCurrentTime(), 8.0);
    EXPECT_EQ (strip.getPlayHeadPosition(), 1.0);
    EXPECT_EQ (head.getX(), 800 - 7);
}

TEST_F (TimeStripTest, ASelectionShowsAfterTenPixelsAndItsReleaseWritesTheStopFirst)
{
    auto& strip = makeStrip();
    WriteRecorder recorder (transport);

    press (320.0f);
    EXPECT_EQ (node (ids::timestampStop), 3.2);
    drag (315.0f);
    EXPECT_FALSE (strip.hasSelection());
    EXPECT_FALSE (selection().getBody().isVisible());

    drag (300.0f);
    EXPECT_TRUE (strip.hasSelection());
    // The body runs from 300 through 320 inclusive, 21 pixels. The begin handle starts at its left
    // end and the end handle stops at 320, both inside the selection.
    EXPECT_EQ (selection().getBody().getBounds(), juce::Rectangle<int> (300, 20, 21, 380));
    EXPECT_EQ (selection().getBeginHandle().getBounds(), juce::Rectangle<int> (300, 20, 10, 10));
    EXPECT_EQ (selection().getEndHandle().getBounds(), juce::Rectangle<int> (310, 20, 10, 10));

    // Drops the writes of the press and the drags, so the list holds those of the release alone.
    // Dragged leftwards, the release point becomes the begin at 3.0 and the press point the end at
    // 3.2; the stop goes to the begin.
    recorder.clear();
    release (300.0f);
    EXPECT_EQ (recorder.names(), juce::StringArray ({"timestamp_stop", "selection_begin", "selection_end"}));
    EXPECT_EQ (node (ids::timestampStop), 3.0);
    EXPECT_EQ (node (ids::selectionBegin), 3.0);
    EXPECT_EQ (node (ids::selectionEnd), 3.2);
    EXPECT_EQ (node (ids::currentTime), 0.0) << "a drag does not move the playhead";
    EXPECT_DOUBLE_EQ (strip.getSelectionBegin(), 3.0 / 8.0);
    EXPECT_TRUE (selection().getBeginLine().isVisible());
    EXPECT_EQ (selection().getEndLine().getX(), 320);
}

TEST_F (TimeStripTest, ClicksInsideKeepTheSelectionAndOutsideClearIt)
{
    auto& strip = makeStrip();
    select (300.0f, 500.0f);

    click (400.0f);
    EXPECT_TRUE (strip.hasSelection());
    EXPECT_EQ (node (ids::timestampStop), 3.0);
    EXPECT_EQ (node (ids::selectionEnd), 5.0);

    click (600.0f);
    EXPECT_FALSE (strip.hasSelection());
    EXPECT_FALSE (selection().getBeginHandle().isVisible());
    // No selection is published as the whole track, 0 to 8 s, while the stop point goes to the
    // click at 6.0.
    EXPECT_EQ (node (ids::selectionBegin), 0.0);
    EXPECT_EQ (node (ids::selectionEnd), 8.0);
    EXPECT_EQ (node (ids::timestampStop), 6.0);

    // A short drag that showed nothing publishes the whole track and returns to its start.
    press (200.0f);
    drag (206.0f);
    release (206.0f);
    EXPECT_FALSE (strip.hasSelection());
    EXPECT_EQ (node (ids::selectionBegin), 0.0);
    EXPECT_EQ (node (ids::selectionEnd), 8.0);
    EXPECT_EQ (node (ids::timestampStop), 0.0);
}

TEST_F (TimeStripTest, HandlesStopTenPixelsApartAndSwapWhenDraggedPast)
{
    makeStrip();
    select (300.0f, 500.0f);

    press (305.0f); // the begin handle's zone
    drag (480.0f);
    // 495 is too close to the end at 500, so the begin halts at 490. At 510 the pointer has passed
    // the end: the old end becomes the begin, and the drag goes on with the end handle.
    drag (495.0f);
    EXPECT_EQ (selection().getDragMode(), UI::SelectionView::draggingBegin);
    EXPECT_DOUBLE_EQ (selection().getBegin(), 490.0 / 800.0);

    drag (510.0f);
    EXPECT_EQ (selection().getDragMode(), UI::SelectionView::draggingEnd);
    EXPECT_DOUBLE_EQ (selection().getBegin(), 500.0 / 800.0);
    EXPECT_DOUBLE_EQ (selection().getEnd(), 510.0 / 800.0);

    drag (600.0f);
    release (600.0f);
    EXPECT_EQ (node (ids::selectionBegin), 5.0);
    EXPECT_EQ (node (ids::selectionEnd), 6.0);

    // The end handle dragged far left becomes the begin.
    press (595.0f);
    drag (470.0f);
    release (470.0f);
    EXPECT_DOUBLE_EQ (node (ids::selectionBegin), 4.7);
    EXPECT_EQ (node (ids::selectionEnd), 5.0);

    // Hovering a handle's zone highlights it.
    strip->mouseMove (views_test::mouseAt (*strip, {472.0f, 100.0f}, {472.0f, 100.0f}, false));
    EXPECT_TRUE (selection().getBeginHandle().isHighlighted());
    EXPECT_FALSE (selection().getEndHandle().isHighlighted());
}

TEST_F (TimeStripTest, ADragThatLeavesTheStripPublishesTimesInsideTheTrack)
{
    auto& strip = makeStrip();
    strip.setVisibleRange (0.25, 0.75);

    // Leftwards past the strip's edge, rightwards past the other, and a swap far outside.
    const std::pair<float, float> drags[] = {{100.0f, -300.0f}, {700.0f, 1200.0f}, {100.0f, -5000.0f}};

    for (const auto& [from, to] : drags)
    {
        select (from, to);
        EXPECT_GE (node (ids::selectionBegin), 0.0) << to;
        EXPECT_LE (node (ids::selectionEnd), 8.0) << to;
        EXPECT_LE (node (ids::selectionBegin), node (ids::selectionEnd)) << to;
        EXPECT_GE (node (ids::timestampStop), 0.0) << to;
    }

    select (300.0f, 500.0f);
    press (495.0f);
    drag (-1000.0f);
    release (-1000.0f);
    EXPECT_GE (node (ids::selectionBegin), 0.0);
    EXPECT_LE (node (ids::selectionBegin), node (ids::selectionEnd));
}

TEST_F (TimeStripTest, ZoomingKeepsTheSelectionOnItsTimes)
{
    auto& strip = makeStrip();
    select (300.0f, 500.0f);

    strip.setVisibleRange (0.25, 0.75);
    // The begin at 3 s is fraction 0.375, and (0.375 - 0.25) / 0.5 * 800 = 200; the end at
    // fraction 0.625 lands on 600 in the same way.
    EXPECT_EQ (selection().getBeginHandle().getX(), 200);
    EXPECT_EQ (selection().getEndHandle().getRight(), 600);
    EXPECT_EQ (selection().getBeginLine().getX(), 200);

    // The scroll bar shows now, and a press on it moves the range, not the playhead or the stop point.
    ASSERT_TRUE (strip.getScrollBar().isVisible());
    const auto stop = node (ids::timestampStop);
    press (700.0f, 395.0f);
    release (700.0f);
    EXPECT_EQ (node (ids::timestampStop), stop);
    EXPECT_EQ (node (ids::currentTime), 0.0);
}

TEST_F (TimeStripTest, TheStopMarkerShowsWithReturnOnStopWhileNoSelectionIs)
{
    auto& strip = makeStrip();
    click (250.0f);
    EXPECT_FALSE (selection().getStopMarker().isVisible());

    // The setting changes after the strip was built and shows with the next click. The marker ends
    // at the stop point: 250 less its width of 2 is 248, and a stop at 1 s gives 98.
    settingsHolder->getUserSettings()->setValue (settings_keys::returnOnStop.toString(), true);
    click (250.0f);
    EXPECT_TRUE (selection().getStopMarker().isVisible());
    EXPECT_EQ (selection().getStopMarker().getBounds(), juce::Rectangle<int> (248, 20, 2, 380));

    // The transport moving the stop point moves the marker.
    transport.setProperty (ids::timestampStop, 1.0, nullptr);
    EXPECT_EQ (selection().getStopMarker().getX(), 98);

    select (300.0f, 500.0f);
    EXPECT_FALSE (selection().getStopMarker().isVisible());
    EXPECT_TRUE (strip.hasSelection());

    // A new length clears the selection.
    transport.setProperty (ids::endTime, 4.0, nullptr);
    EXPECT_FALSE (strip.hasSelection());
    EXPECT_EQ (node (ids::selectionEnd), 4.0);
}
