/*
 * Passes audio from a rendering thread to a writing thread through a ring of reusable slots.
 * acquire() and push() fill one slot, queueFilling() hands it over under the mutex, and run()
 * writes the slots to the files in ring order. The condition variable wakes both sides. The
 * renderer has to call drain() at the end, because destruction drops slots that are still queued.
 */
#include "export/ExportWriteQueue.h"

#include "export/ExportFileWriter.h"

namespace model
{

ExportWriteQueue::ExportWriteQueue (std::vector<ExportFileWriter*> files, int numChannels, int framesPerSlot)
    : juce::Thread ("Export Write Thread"), writers (std::move (files)), slots ((size_t)numSlots),
      slotFrames (juce::jmax (1, framesPerSlot))
{
    for (auto& slot : slots)
    {
        slot.buffers.assign (writers.size(), juce::AudioBuffer<float> (numChannels, slotFrames));

        for (auto& buffer : slot.buffers)
            buffer.clear();
    }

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

ExportWriteQueue::Space ExportWriteQueue::acquire (int numSamples)
{
    jassert (numSamples <= slotFrames);

    // A block is not split between slots: with 4096 frames per slot and blocks of 1000, the fifth
    // block finds 4000 filled and sends that slot off short.
    if (filling >= 0 && filled + numSamples > slotFrames)
        queueFilling();

    if (filling < 0)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // The slot being written has left queued but is still in use, so with one busy a slot is
        // free only while fewer than two are queued.
        changed.wait (lock, [this] { return queued < numSlots - (busy ? 1 : 0) || failure != nullptr; });

        if (failure == nullptr)
        {
            filling = nextFree;
            filled = 0;
        }
    }

    // After a failed wait filling is still -1, so this must throw before it is used as an index.
    raiseFailure();
    return {slots[(size_t)filling].buffers, filled};
}

void ExportWriteQueue::push (int numSamples)
{
    jassert (filling >= 0);
    filled += numSamples;

    if (filled >= slotFrames)
        queueFilling();
}

void ExportWriteQueue::queueFilling()
{
    {
        const std::lock_guard<std::mutex> guard (mutex);
        slots[(size_t)filling].numSamples = filled;
        nextFree = (nextFree + 1) % numSlots;
        ++queued;
    }

    filling = -1;
    filled = 0;
    changed.notify_all();
}

void ExportWriteQueue::drain()
{
    if (filling >= 0 && filled > 0)
        queueFilling();

    {
        std::unique_lock<std::mutex> lock (mutex);
        // A failure ends the thread with slots perhaps still queued, so waiting for an empty queue
        // alone might never return.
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

        // Writing happens outside the mutex, so the renderer can queue more slots meanwhile.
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
