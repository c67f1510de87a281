#include "export/ExportWriteQueue.h"

#include "export/ExportFileWriter.h"

namespace model
{

ExportWriteQueue::ExportWriteQueue (std::vector<ExportFileWriter*> files, int numChannels, int blockSize)
    : juce::Thread ("Export Write Thread"), writers (std::move (files)), slots ((size_t)numSlots)
{
    for (auto& slot : slots)
        slot.buffers.assign (writers.size(), juce::AudioBuffer<float> (numChannels, blockSize));

    startThread();
}

ExportWriteQueue::~ExportWriteQueue()
{
    {
        const std::lock_guard<std::mutex> guard (mutex);
        stopping = true;
    }

    changed.notify_all();
    stopThread (-1);
}

std::vector<juce::AudioBuffer<float>>& ExportWriteQueue::acquire()
{
    std::unique_lock<std::mutex> lock (mutex);
    changed.wait (lock, [this] { return queued < numSlots - (busy ? 1 : 0) || failure != nullptr; });
    lock.unlock();
    raiseFailure();
    return slots[(size_t)nextFree].buffers;
}

void ExportWriteQueue::push (int numSamples)
{
    {
        const std::lock_guard<std::mutex> guard (mutex);
        slots[(size_t)nextFree].numSamples = numSamples;
        nextFree = (nextFree + 1) % numSlots;
        ++queued;
    }

    changed.notify_all();
}

void ExportWriteQueue::drain()
{
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return (queued == 0 && ! busy) || failure != nullptr; });
    }

    raiseFailure();
}

void ExportWriteQueue::raiseFailure()
{
    std::exception_ptr raised;

    {
        const std::lock_guard<std::mutex> guard (mutex);
        raised = failure;
    }

    if (raised != nullptr)
        std::rethrow_exception (raised);
}

void ExportWriteQueue::run()
{
    for (;;)
    {
        Slot* slot = nullptr;

        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [this] { return queued > 0 || stopping; });

            if (stopping)
                return;

            slot = &slots[(size_t)nextQueued];
            nextQueued = (nextQueued + 1) % numSlots;
            --queued;
            busy = true;
        }

        try
        {
            for (size_t i = 0; i < writers.size(); ++i)
                writers[i]->write (slot->buffers[i], slot->numSamples);
        }
        catch (...)
        {
            const std::lock_guard<std::mutex> guard (mutex);
            failure = std::current_exception();
        }

        {
            const std::lock_guard<std::mutex> guard (mutex);
            busy = false;

            if (failure != nullptr)
                stopping = true;
        }

        changed.notify_all();
    }
}

} // namespace model
