#pragma once

#include <juce_core/juce_core.h>

#include "export/ExportRequest.h"

namespace model
{

class ExportJob;

/** The worker thread of one export, "Export Run Thread": it hands its parameters to the export job
    and ends with it, so the user interface stays responsive and can offer Stop.

    It starts as soon as it is made. Destroying it while it runs cancels the
    export and waits for the job to end: the job checks for that often, so the
    thread always ends by itself and is never killed.
*/
class ExportThread : public juce::Thread
{
public:
    ExportThread (juce::WeakReference<ExportJob> job, ExportRequest request);
    ~ExportThread() override;

    void run() override;

    /** The parameters; after an NI Stem export, as the exporter changed them. */
    const ExportRequest& getRequest() const noexcept { return request; }

    /** How long destruction waits for a running export to end. */
    static constexpr int stopTimeoutMs = 10000;

private:
    juce::WeakReference<ExportJob> job;
    ExportRequest request;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportThread)
};

} // namespace model
