#pragma once

#include <juce_core/juce_core.h>

namespace model
{

/** The mix output of an export: the file, and whether the mix is written at all. */
struct ExportMixTarget
{
    juce::File file;
    bool selected = false;
};

} // namespace model
