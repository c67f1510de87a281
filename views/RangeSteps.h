#pragma once

#include "views/VisibleRange.h"

#include <optional>

namespace UI
{

/** The zoom and move steps of the track area's visible range, as plain arithmetic on fractions of the
    track. Each step gives the range to show next, or nothing where the range is to stay as it is; no
    step leaves 0..1.
*/
namespace range_steps
{

/** Of the range's width, per zoom or move command. */
constexpr double step = 0.1;

/** No zoom-in step goes below this width. */
constexpr double narrowestRange = 0.01;

bool canZoomIn (const VisibleRange& range);
bool canZoomOut (const VisibleRange& range);
bool canMoveLeft (const VisibleRange& range);
bool canMoveRight (const VisibleRange& range);

/** A step narrower at each side; nothing when that leaves too little. */
std::optional<VisibleRange> zoomIn (const VisibleRange& range);

/** A step wider at each side, stopping at the track's ends. */
VisibleRange zoomOut (const VisibleRange& range);

/** A step to the left, or only as far as the track's start; nothing already there. */
std::optional<VisibleRange> moveLeft (const VisibleRange& range);

/** A step to the right, or only as far as the track's end; nothing already there. */
std::optional<VisibleRange> moveRight (const VisibleRange& range);

/** Shifted by d, stopping at the track's start or end. */
VisibleRange shiftBy (const VisibleRange& range, double d);

/** Widened (h > 0) or narrowed by h at each side; nothing when that leaves too little. */
std::optional<VisibleRange> zoomBy (const VisibleRange& range, double h);

} // namespace range_steps

} // namespace UI
