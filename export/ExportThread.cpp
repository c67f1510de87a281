#include "export/ExportThread.h"

#include "export/ExportJob.h"

namespace model
{

ExportThread::ExportThread (juce::WeakReference<ExportJob> owner, ExportRequest parameters)
    : juce::Thread ("Export Run Thread"), job (std::move (owner)), request (std::move (parameters))
{
    startThread();
}

ExportThread::~ExportThread()
{
    if (isThreadRunning())
        if (auto* owner = job.get())
            owner->cancelExport();

    // A forced stop would leave files half written; the job answers the exit signal within a block.
    stopThread (stopTimeoutMs);
}

void ExportThread::run()
{
    if (threadShouldExit())
        return;

    if (auto* owner = job.get())
        owner->runExport (request, *this);
}

} // namespace model
