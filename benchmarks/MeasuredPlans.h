#pragma once

#include <juce_core/juce_core.h>

#include "audio/vesp/FftwPlanner.h"

/** Plans the transforms by measuring, as the program does. The wisdom is kept beside the benchmark
    programs, so that the first run measures and later runs and the other benchmarks reuse the same
    plans: their numbers then compare. Measuring on a busy machine may pick slower plans; delete
    the file to measure again. */
inline void useMeasuredPlans()
{
    vesp::FftwPlanner::getInstance().useMeasuredPlans (
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("fftw.wisdom"));
}
