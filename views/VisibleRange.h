#pragma once

#include <cmath>
#include <juce_core/juce_core.h>

namespace UI
{

/** The part of the shown track that the waveforms and the time strip show: two fractions of the
    track's length, start and end (0..1 when the track area made them).

    A time t of a track T seconds long lies at the fraction (t - T x start) / ((end - start) x T) of a
    column's width; a fraction f of the width stands for the time T x (start + (end - start) x f).
    Before the track has a length (or while the range has no width) no time has a place: callers
    check canMap first and draw or publish nothing otherwise.
*/
struct VisibleRange
{
    double start = 0.0;
    double end = 1.0;

    double getWidth() const noexcept { return end - start; }

    /** True when times and fractions convert both ways for a track of that length. */
    bool canMap (double trackLength) const noexcept
    {
        const auto span = getWidth() * trackLength;
        return trackLength > 0.0 && span > 0.0 && std::isfinite (span) && std::isfinite (start * trackLength);
    }

    /** Where the time lies across the width; only meaningful when canMap holds. */
    double fractionOf (double seconds, double trackLength) const noexcept
    {
        return (seconds - trackLength * start) / (getWidth() * trackLength);
    }

    /** The time a fraction of the width stands for. */
    double timeAt (double fraction, double trackLength) const noexcept
    {
        return trackLength * (start + getWidth() * fraction);
    }

    /** A pixel position as an int; positions far outside any screen are pinned, and a value that is
        not a number becomes 0, so no conversion ever sees NaN or infinity. */
    static int toPixel (double position) noexcept
    {
        constexpr double limit = 1.0e7;
        return std::isnan (position) ? 0 : (int)juce::jlimit (-limit, limit, position);
    }
};

} // namespace UI
