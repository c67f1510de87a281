#pragma once

#include <juce_core/juce_core.h>
#include <map>

/** Names of the job states from queued to finished (engine::JobState) as the views show them
    (before translation). */
extern const std::map<int, juce::String> separationStatusNames;

/** The state's name; empty for a state without one (the states after finished and unknown values). */
juce::String getSeparationStatusName (int state);
