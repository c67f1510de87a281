#pragma once

#include <juce_core/juce_core.h>

namespace model
{

/** The mix output of an export: its file (for NI Stem, the ".m4a" to build) and whether to write it. */
struct ExportMixTarget
{
    juce::File file;
    bool selected = false;
};

} // namespace model
