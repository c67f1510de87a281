#pragma once

#include "foundation/tree/Identifiers.h"

#include <juce_data_structures/juce_data_structures.h>

namespace test_support
{

/** One status push of the separation engine. */
struct EngineReport
{
    int projectId = -1;
    int pendingCount = 0;
    double progression = 0.0;
    int separationType = 0;
    int state = 0;
    bool working = false;
    bool waiting = false;
};

/** Writes a report into the "engine" node as the engine does: in its order, each property only when it
    changed (the tree tells its listeners only then). */
inline void pushEngineReport (juce::ValueTree engine, const EngineReport& report)
{
    engine.setProperty (ids::projectId, report.projectId, nullptr);
    engine.setProperty (ids::pendingCount, report.pendingCount, nullptr);
    engine.setProperty (ids::progression, report.progression, nullptr);
    engine.setProperty (ids::separationTypeUid, report.separationType, nullptr);
    engine.setProperty (ids::state, report.state, nullptr);
    engine.setProperty (ids::working, report.working, nullptr);
    engine.setProperty (ids::waiting, report.waiting, nullptr);
}

} // namespace test_support
