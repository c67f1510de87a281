/*
 * Turns one visible range into the next by moving its two ends, with no state kept between calls.
 * A command's step is a tenth of the current width, so steps get smaller as the view zooms in. The
 * yes-or-no functions tell beforehand whether the matching command would change the range.
 */
#include "views/RangeSteps.h"

namespace UI::range_steps
{

namespace
{
double clamp (double x)
{
    return juce::jlimit (0.0, 1.0, x);
}

VisibleRange clamped (double start, double end)
{
    return {clamp (start), clamp (end)};
}
} // namespace

bool canZoomIn (const VisibleRange& range)
{
    const auto c = step * range.getWidth();
    return (range.end - c) - (range.start + c) > narrowestRange;
}

bool canZoomOut (const VisibleRange& range)
{
    return ! (range.start == 0.0 && range.end == 1.0);
}

bool canMoveLeft (const VisibleRange& range)
{
    return range.start != 0.0;
}

bool canMoveRight (const VisibleRange& range)
{
    return range.end != 1.0;
}

std::optional<VisibleRange> zoomIn (const VisibleRange& range)
{
    // A range of 0.4..0.6 gives c = 0.02 and next 0.42..0.58, so each step leaves 80% of the
    // width.
    const auto c = step * range.getWidth();
    const auto next = clamped (range.start + c, range.end - c);

    if (next.getWidth() > narrowestRange)
        return next;

    return std::nullopt;
}

VisibleRange zoomOut (const VisibleRange& range)
{
    const auto c = step * range.getWidth();
    return clamped (range.start - c, range.end + c);
}

std::optional<VisibleRange> moveLeft (const VisibleRange& range)
{
    auto c = step * range.getWidth();

    // Shortening the step, rather than clamping one end, keeps the width: 0.05..0.95 moves by 0.05
    // instead of 0.09, to 0..0.9.
    if (range.start - c < 0.0)
        c = range.start;

    if (c > 0.0)
        return clamped (range.start - c, range.end - c);

    return std::nullopt;
}

std::optional<VisibleRange> moveRight (const VisibleRange& range)
{
    auto c = step * range.getWidth();

    if (range.end + c > 1.0)
        c = 1.0 - range.end;

    if (c > 0.0)
        return clamped (range.start + c, range.end + c);

    return std::nullopt;
}

VisibleRange shiftBy (const VisibleRange& range, double d)
{
    if (range.end + d > 1.0)
        d = 1.0 - range.end;

    if (range.start + d < 0.0)
        d = -range.start;

    return clamped (range.start + d, range.end + d);
}

std::optional<VisibleRange> zoomBy (const VisibleRange& range, double h)
{
    const auto s = range.start - h;
    const auto e = range.end + h;

    // Widening passes even below the narrowest width; narrowing must leave more than it.
    if (e - s > range.getWidth() || e - s > narrowestRange)
        return clamped (s, e);

    return std::nullopt;
}

} // namespace UI::range_steps
