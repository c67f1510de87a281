#pragma once

#include "service/engine/JobState.h"

#include <juce_data_structures/juce_data_structures.h>

namespace engine
{

/** What one pass of the separation engine found, on its way to the "engine" node. */
struct EngineStatus
{
    juce::ValueTree node;
    int pendingCount = 0;
    double progression = 0.0;
    bool working = false;
    bool waiting = false;
    int projectId = -1;
    int separationTypeUid = 0;
    int state = JobState::noSuchJob;
};

} // namespace engine
