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

    The renderer writes its blocks straight into a slot (one buffer per file,
    many blocks long) and counts them in; a full slot goes to the writing
    thread, which hands the slots to the files in order. So the two threads
    meet once per slot, not once per block. A failure of a file stops the
    writing and is raised again on the renderer's side at its next call.
    Destroying the queue stops the thread after the slot in hand.
*/
class ExportWriteQueue : private juce::Thread
{
public:
    /** Where the renderer writes its next frames: the slot's buffers, from this frame on. */
    struct Space
    {
        std::vector<juce::AudioBuffer<float>>& buffers;
        int offset;
    };

    /** Slots of slotFrames frames per file; the buffers of a file nobody writes into stay silent. */
    ExportWriteQueue (std::vector<ExportFileWriter*> writers, int numChannels, int slotFrames);
    ~ExportWriteQueue() override;

    /** Room for numSamples more frames (at most slotFrames) per file, in the order of the writers;
        waits while every slot is queued. Raises the failure of a file. */
    Space acquire (int numSamples);

    /** Counts in the numSamples frames written at the space acquire() gave. */
    void push (int numSamples);

    /** Queues what was pushed and waits until everything is written; raises the failure of a file. */
    void drain();

private:
    static constexpr int numSlots = 3;

    struct Slot
    {
        std::vector<juce::AudioBuffer<float>> buffers;
        int numSamples = 0;
    };

    void run() override;
    void queueFilling();
    void raiseFailure();

    std::vector<ExportFileWriter*> writers;
    std::vector<Slot> slots;
    const int slotFrames;

    // The renderer's own: the slot it fills, or -1, and how far.
    int filling = -1;
    int filled = 0;

    // Shared under the mutex.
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
