#pragma once

#include <juce_core/juce_core.h>
#include <vector>

#include "export/ExportMixTarget.h"

namespace model
{

/** What the export dialog asks for: one export's parameters, handed to the export job as they are.

    The stem vectors follow the stems of the project's selected separation, one
    entry each. The job hands them to the exporter by reference, so after an
    NI Stem export they name the parts that were assembled.
*/
struct ExportRequest
{
    int format = 0;                    ///< index into the export format table
    ExportMixTarget mix;               ///< the mix file and whether to write it
    std::vector<bool> stemSelected;    ///< per stem: write its own file
    std::vector<bool> stemActive;      ///< per stem: include it in the mix
    std::vector<juce::File> stemFiles; ///< per stem: its output file
    bool selectionOnly = false;        ///< export only the selection
    double sampleRate = 44100.0;       ///< sample rate of the written files
    int bitDepth = 16;                 ///< bits per sample
    int qualityIndex = 0;              ///< the writer's quality option index
};

} // namespace model
