#pragma once

#include <condition_variable>
#include <exception>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <mutex>
#include <vector>

namespace model
{

class ExportFileWriter;

/** Writes rendered blocks to their files on a thread of its own, so that encoding and disk work
    overlap the rendering of the next blocks.

    The renderer fills a free slot (one buffer per file) and queues it; the
    writing thread hands the slots to the files in order. A failure of a file
    stops the writing and is raised again on the renderer's side at its next
    call. Destroying the queue stops the thread after the block in hand.
*/
class ExportWriteQueue : private juce::Thread
{
public:
    ExportWriteQueue (std::vector<ExportFileWriter*> writers, int numChannels, int blockSize);
    ~ExportWriteQueue() override;

    /** The next free slot, one buffer per file, in the order of the writers; waits while every slot
        is queued. Raises the failure of a file. */
    std::vector<juce::AudioBuffer<float>>& acquire();

    /** Queues the slot acquire() gave, holding numSamples frames. */
    void push (int numSamples);

    /** Waits until everything queued is written; raises the failure of a file. */
    void drain();

private:
    static constexpr int numSlots = 4;

    struct Slot
    {
        std::vector<juce::AudioBuffer<float>> buffers;
        int numSamples = 0;
    };

    void run() override;
    void raiseFailure();

    std::vector<ExportFileWriter*> writers;
    std::vector<Slot> slots;
    int nextFree = 0;
    int nextQueued = 0;
    int queued = 0;
    bool busy = false;
    bool stopping = false;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable changed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportWriteQueue)
};

} // namespace model
