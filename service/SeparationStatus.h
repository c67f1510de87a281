#pragma once

#include <juce_core/juce_core.h>
#include <map>

/** Names of the job states 0 to 6 as the views show them (before translation). */
extern const std::map<int, juce::String> separationStatusNames;

/** The state's name; empty for a state without one (7 to 10 and unknown values). */
juce::String getSeparationStatusName (int state);
