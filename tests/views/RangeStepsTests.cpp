/*
 * Checks the functions that zoom and move a visible range, whose start and end are fractions of
 * the track from 0 to 1. A step returns the new range, or an empty optional when it refuses.
 * Tables drive the fixed steps and the can-queries, while the variants that take an amount are
 * called directly.
 */
#include <gtest/gtest.h>

#include "views/RangeSteps.h"

#include <functional>

namespace
{
namespace steps = UI::range_steps;

using Step = std::function<std::optional<UI::VisibleRange> (const UI::VisibleRange&)>;

void expectRange (const std::optional<UI::VisibleRange>& range, double start, double end, const char* what)
{
    // On an empty optional this returns from the helper only, so the dereferences below are not
    // reached and the caller goes on to its next check.
    ASSERT_TRUE (range.has_value()) << what;
    EXPECT_NEAR (range->start, start, 1.0e-9) << what;
    EXPECT_NEAR (range->end, end, 1.0e-9) << what;
}
} // namespace

TEST (RangeSteps, StepsMoveByATenthOfTheWidthAndStopAtTheTrackEnds)
{
    struct Case
    {
        Step step;
        double fromStart, fromEnd;
        bool moves;
        double toStart, toEnd;
        const char* what;
    };

    const Step zoomIn = steps::zoomIn;
    const Step zoomOut = steps::zoomOut;
    const Step moveLeft = steps::moveLeft;
    const Step moveRight = steps::moveRight;

    // Each end shifts by a tenth of the width: 0.2 to 0.4 zooms out by 0.02 a side. Zooming in
    // leaves 0.0104 of 0.013, but would leave 0.0096 of 0.012, under the 0.01 floor. At a track
    // end a zoom clips that end alone, while a move keeps the width.
    const Case cases[] = {
        {zoomIn, 0.0, 1.0, true, 0.1, 0.9, "zoom in"},
        {zoomIn, 0.0, 0.013, true, 0.0013, 0.0117, "zoom in just above the narrowest width"},
        {zoomIn, 0.0, 0.012, false, 0.0, 0.0, "zoom in refused below 0.01"},
        {zoomOut, 0.2, 0.4, true, 0.18, 0.42, "zoom out"},
        {zoomOut, 0.0, 0.5, true, 0.0, 0.55, "zoom out stops at the start"},
        {zoomOut, 0.0, 1.0, true, 0.0, 1.0, "zoom out of the whole track stays whole"},
        {moveLeft, 0.2, 0.4, true, 0.18, 0.38, "move left"},
        {moveLeft, 0.03, 0.53, true, 0.0, 0.5, "move left stops at the start"},
        {moveLeft, 0.0, 0.5, false, 0.0, 0.0, "move left at the start"},
        {moveRight, 0.2, 0.4, true, 0.22, 0.42, "move right"},
        {moveRight, 0.47, 0.97, true, 0.5, 1.0, "move right stops at the end"},
        {moveRight, 0.5, 1.0, false, 0.0, 0.0, "move right at the end"},
    };

    for (const auto& c : cases)
    {
        const auto next = c.step ({c.fromStart, c.fromEnd});

        if (c.moves)
            expectRange (next, c.toStart, c.toEnd, c.what);
        else
            EXPECT_FALSE (next.has_value()) << c.what;
    }
}

TEST (RangeSteps, ShiftsAndFreeZoomsKeepTheWidthInsideTheTrack)
{
    expectRange (steps::shiftBy ({0.2, 0.6}, 0.06), 0.26, 0.66, "shift right");
    expectRange (steps::shiftBy ({0.2, 0.6}, 2.0), 0.6, 1.0, "shift stops at the end");
    expectRange (steps::shiftBy ({0.2, 0.6}, -2.0), 0.0, 0.4, "shift stops at the start");

    // The amount applies to each side, and a negative one narrows: 0.2 + 0.04 and 0.6 - 0.04.
    expectRange (steps::zoomBy ({0.2, 0.6}, -0.04), 0.24, 0.56, "narrower");
    expectRange (steps::zoomBy ({0.2, 0.6}, 1.0), 0.0, 1.0, "wider stops at the ends");
    // The result is 0.007 wide, still under 0.01, yet allowed because it widens.
    expectRange (steps::zoomBy ({0.5, 0.505}, 0.001), 0.499, 0.506, "wider from below the narrowest width");
    EXPECT_FALSE (steps::zoomBy ({0.5, 0.505}, -0.001).has_value()) << "narrower below the narrowest width";
}

TEST (RangeSteps, CommandsAreOfferedOnlyWhereTheyMove)
{
    struct Case
    {
        double start, end;
        bool zoomIn, zoomOut, moveLeft, moveRight;
        const char* what;
    };

    // For the whole track zooming out is not offered, although zoomOut itself returns that range
    // unchanged instead of refusing.
    const Case cases[] = {
        {0.0, 1.0, true, false, false, false, "whole track"},
        {0.0, 0.5, true, true, false, true, "at the start"},
        {0.5, 1.0, true, true, true, false, "at the end"},
        {0.0, 0.012, false, true, false, true, "too narrow to zoom in"},
        {0.0, 0.013, true, true, false, true, "just wide enough to zoom in"},
    };

    for (const auto& c : cases)
    {
        const UI::VisibleRange range{c.start, c.end};
        EXPECT_EQ (steps::canZoomIn (range), c.zoomIn) << c.what;
        EXPECT_EQ (steps::canZoomOut (range), c.zoomOut) << c.what;
        EXPECT_EQ (steps::canMoveLeft (range), c.moveLeft) << c.what;
        EXPECT_EQ (steps::canMoveRight (range), c.moveRight) << c.what;
    }
}
