#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What the track area hands to the export dialog for one opening of it: the
    stems of the shown separation in row order, and the project's name. Empty
    when there is no track area. */
struct ExportSources
{
    struct Stem
    {
        /** The row is audible: its Mute is off and, when any row is soloed, so is this one. */
        bool active = false;
        juce::String trackName;
    };

    std::vector<Stem> stems;
    juce::String projectName;
};
