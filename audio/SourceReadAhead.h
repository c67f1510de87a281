#pragma once

#include <array>
#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <vector>

namespace model
{

/** Reads a set of sources in step on a thread of its own, ahead of the position being played.

    The audio thread must never wait for the disk. This reader keeps a ring of
    the audio that follows the play position, filled by its own thread, so the
    playing side only copies memory. Its channels are the sources' channels one
    after the other.

    A jump to a position that the ring does not hold restarts the ring there;
    the playing side then finds nothing until the thread has read the new
    place (waitUntilAvailable() lets a non-audio thread wait for that). For
    the one jump that happens on the audio thread, the return to the start of
    a loop, the thread keeps the audio at the loop start in a slot of its own,
    so a wrap finds its audio at once.

    Threads: start(), stop() and setLoopStart() on the owner's thread; the
    playing side (read(), skip-ahead and seek()) on one thread at a time, which
    the owner serialises; getAvailable() and waitUntilAvailable() anywhere.
    Between the reading thread and the playing side everything is lock-free.
*/
class SourceReadAhead : private juce::Thread
{
public:
    SourceReadAhead();
    ~SourceReadAhead() override;

    /** Starts reading the sources from the position, each into channelsPerSource channels.
        minimumFrames is what the playing side must be able to find after any jump. Allocates. */
    void start (std::vector<juce::PositionableAudioSource*> sources, int channelsPerSource,
                juce::int64 position, int minimumFrames);

    /** Stops the thread; the sources are no longer touched once it returns. */
    void stop();

    bool isReading() const { return isThreadRunning(); }

    /** Position of the next frame that read() gives. */
    juce::int64 getPosition() const noexcept { return position.load(); }

    /** Frames that read() can give now. */
    int getAvailable() const noexcept;

    /** Copies the next frames of every channel and moves on; false, and nothing moves, when
        fewer frames are available. A null destination skips the copy. Playing side. */
    bool read (float* const* destinations, int numFrames) noexcept;

    /** Moves the playing side to a position without waiting. Playing side. */
    void seek (juce::int64 newPosition) noexcept;

    /** Keeps the audio from this position at hand for a wrap; negative for none. */
    void setLoopStart (juce::int64 loopStart) noexcept;

    /** Waits until the given number of frames and the loop start's audio are at hand;
        false on time-out. Never call it from the audio thread. */
    bool waitUntilAvailable (int frames, int timeoutMs);

    int getNumChannels() const noexcept { return numChannels; }

private:
    static constexpr int numSlots = 2;
    static constexpr int chunkFrames = 4096;
    static constexpr int countBits = 40;

    static juce::uint64 makeTag (juce::uint32 sequence, juce::uint64 count) noexcept;
    static juce::uint32 tagSequence (juce::uint64 tag) noexcept;
    static juce::uint64 tagCount (juce::uint64 tag) noexcept;

    void run() override;
    void readSources (juce::int64 from, int frames);
    bool fillRing (juce::uint32 sequence, juce::int64& nextPosition, juce::uint64& written);
    bool fillLoopSlot();
    bool isLoopStartReady() const noexcept;
    int ringAvailable() const noexcept;
    void restartRing (juce::int64 from) noexcept;
    void releaseSlot() noexcept;
    bool tryEnterSlot (int slot, juce::int64 target) noexcept;

    std::vector<juce::PositionableAudioSource*> sources;
    int channelsPerSource = 0;
    int numChannels = 0;
    int ringCapacity = 0;
    int slotFrames = 0;

    std::vector<std::vector<float>> ring;
    std::array<std::vector<std::vector<float>>, numSlots> slots;
    juce::AudioBuffer<float> scratch;

    // Reading thread -> playing side
    std::atomic<juce::uint64> writtenTag{0};
    std::array<std::atomic<juce::int64>, numSlots> slotStart;
    std::array<std::atomic<bool>, numSlots> slotReady;
    std::atomic<int> activeSlot{-1};

    // Playing side -> reading thread
    std::atomic<juce::uint64> consumedTag{0};
    std::atomic<juce::uint32> requestSequence{0};
    std::atomic<juce::int64> requestPosition{0};
    std::atomic<int> usedSlots{0}; // one bit per slot that the playing side may be reading

    // Owner -> reading thread
    std::atomic<juce::int64> loopStartRequest{-1};

    // Playing side's own state; atomic so that other threads may look at it
    std::atomic<juce::uint32> sequence{0};
    std::atomic<juce::uint64> consumed{0};
    std::atomic<juce::int64> position{0};
    std::atomic<int> currentSlot{-1};
    std::atomic<int> slotOffset{0};

    // The reading thread's slot in progress
    int fillingSlot = -1;
    juce::int64 fillingStart = -1;
    int fillingDone = 0;

    juce::WaitableEvent wakeUp;
    juce::WaitableEvent progress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceReadAhead)
};

} // namespace model
