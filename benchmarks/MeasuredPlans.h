#pragma once

#include <juce_core/juce_core.h>

#include "audio/StrengthProcessor.h"
#include "audio/vesp/FftwPlanner.h"

/** Plans the transforms by measuring, as the program does, and waits for the measured plans. The
    wisdom is kept beside the benchmark programs, so that the first run measures and later runs and
    the other benchmarks reuse the same plans: their numbers then compare. Measuring on a busy
    machine may pick slower plans; delete the file to measure again. */
inline void useMeasuredPlans()
{
    auto& planner = vesp::FftwPlanner::getInstance();
    planner.useMeasuredPlans (
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("fftw.wisdom"));
    strength::StrengthProcessor::makeTransformPlans();
    planner.waitUntilMeasured();
}
