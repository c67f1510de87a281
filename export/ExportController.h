#pragma once

#include "export/ExportMixTarget.h"

#include <vector>

namespace model
{

/** What the export dialog needs of the owner of the export job: start an
    export, tell whether one runs, read its progress and cancel it.

    The owner runs one export at a time on a worker thread of its own; every
    operation here is called on the message thread and returns at once.
*/
class ExportController
{
public:
    virtual ~ExportController() = default;

    /** Starts an export on its own thread, replacing the thread of the previous one. */
    virtual void startExport (int format, const ExportMixTarget& mix, const std::vector<bool>& stemSelected,
                              const std::vector<bool>& stemActive, const std::vector<juce::File>& stemFiles,
                              bool selectionOnly, double sampleRate, int bitDepth, int qualityIndex) = 0;

    /** True from the start of an export until its thread has finished. */
    virtual bool isExporting() = 0;

    /** 0 to 1; 1.0 after a successful export. */
    virtual double getExportProgress() = 0;

    /** Asks a running export to stop; it writes nothing more and reports nothing. */
    virtual void cancelExport() = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportController)
};

} // namespace model
