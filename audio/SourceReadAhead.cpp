/*
 * Keeps the coming audio of several sources in memory, so that the playing side only copies
 * floats. The thread in run() fills a ring that follows the play position and, once a loop start
 * is set, one of two slots with the audio from there. read() drains the slot it is in first and
 * then the ring, which tryEnterSlot() has restarted at the slot's end. Each restart takes a new
 * sequence number, and frame counts travel in tags carrying that number, so either side can tell a
 * count from before a jump. start() sizes the buffers and must come before any reading.
 */
#include "audio/SourceReadAhead.h"

#include <algorithm>
#include <cstring>

namespace model
{

namespace
{
// Sequence numbers keep to 24 bits, which is what a 64-bit tag has left beside its 40 count bits.
constexpr juce::uint32 sequenceMask = 0xffffff;

void copyFrames (const std::vector<float>& from, int fromIndex, float* to, int frames)
{
    std::memcpy (to, from.data() + fromIndex, (size_t)frames * sizeof (float));
}
} // namespace

SourceReadAhead::SourceReadAhead() : juce::Thread ("Playback Read Ahead")
{
    for (int i = 0; i < numSlots; ++i)
    {
        slotStart[(size_t)i] = -1;
        slotReady[(size_t)i] = false;
    }
}

SourceReadAhead::~SourceReadAhead()
{
    stop();
}

// Sequence and frame count share one word so that a single atomic load gives a matching pair.
// Sequence 3 with count 4096 becomes 3 * 2^40 + 4096; a count of 2^40 or more would spill into the
// sequence.
juce::uint64 SourceReadAhead::makeTag (juce::uint32 tagSequenceValue, juce::uint64 count) noexcept
{
    return (static_cast<juce::uint64> (tagSequenceValue) << countBits) | count;
}

juce::uint32 SourceReadAhead::tagSequence (juce::uint64 tag) noexcept
{
    return static_cast<juce::uint32> (tag >> countBits);
}

juce::uint64 SourceReadAhead::tagCount (juce::uint64 tag) noexcept
{
    return tag & ((juce::uint64 (1) << countBits) - 1);
}

void SourceReadAhead::start (std::vector<juce::PositionableAudioSource*> sourcesToRead, int channels,
                             juce::int64 startPosition, int minimumFrames)
{
    // The old thread has to end first, since the code below resizes buffers that it uses without a
    // lock.
    stop();

    sources = std::move (sourcesToRead);
    channelsPerSource = channels;
    numChannels = static_cast<int> (sources.size()) * channels;

    // The ring covers seconds of audio, far more than any jump needs, so short
    // stalls of the disk go unheard; a slot must outlast the ring's restart.
    ringCapacity = std::max (65536, 4 * minimumFrames);
    // With a minimumFrames of 10000 a slot takes 40000 frames, while the ring stays at 65536.
    slotFrames = std::max (32768, 4 * minimumFrames);

    ring.assign ((size_t)numChannels, std::vector<float> ((size_t)ringCapacity));

    for (int i = 0; i < numSlots; ++i)
    {
        slots[(size_t)i].assign ((size_t)numChannels, std::vector<float> ((size_t)slotFrames));
        slotStart[(size_t)i] = -1;
        slotReady[(size_t)i] = false;
    }

    scratch.setSize (numChannels, chunkFrames);
    // The slots start out empty, but loopStartRequest is kept, so a loop start set earlier is read
    // again from the new sources.
    activeSlot = -1;
    usedSlots = 0;
    currentSlot = -1;
    slotOffset = 0;
    fillingSlot = -1;

    position = startPosition;
    restartRing (startPosition);

    if (numChannels > 0)
        startThread (juce::Thread::Priority::high);
}

void SourceReadAhead::stop()
{
    signalThreadShouldExit();
    // Ends the idle wait in run() early; a block being read is still finished before the thread
    // looks at its exit flag.
    wakeUp.signal();
    stopThread (4000);
}

int SourceReadAhead::ringAvailable() const noexcept
{
    const auto written = writtenTag.load (std::memory_order_acquire);

    // After a jump the written count belongs to the old sequence until the thread takes up the
    // request, so the ring counts as empty until then.
    if (tagSequence (written) != sequence.load())
        return 0;

    return static_cast<int> (std::min<juce::uint64> (tagCount (written) - consumed.load(), 0x7fffffff));
}

int SourceReadAhead::getAvailable() const noexcept
{
    const auto slot = currentSlot.load();
    const auto fromSlot = slot >= 0 ? slotFrames - slotOffset.load() : 0;
    return fromSlot + ringAvailable();
}

bool SourceReadAhead::read (float* const* destinations, int numFrames) noexcept
{
    if (numFrames <= 0)
        return true;

    if (getAvailable() < numFrames)
        return false;

    int done = 0;
    const auto slot = currentSlot.load();

    // The slot's audio comes before the ring's. With 32768 slot frames, an offset of 32700 and 512
    // frames wanted, 68 come from the slot, which is then released, and 444 from the ring.
    if (slot >= 0)
    {
        const auto offset = slotOffset.load();
        done = std::min (numFrames, slotFrames - offset);

        if (destinations != nullptr)
            for (int c = 0; c < numChannels; ++c)
                copyFrames (slots[(size_t)slot][(size_t)c], offset, destinations[c], done);

        slotOffset = offset + done;

        if (offset + done == slotFrames)
            releaseSlot();
    }

    // The counts only grow within a sequence; the remainder gives the place in the ring. At count
    // 65400 in a ring of 65536, 512 frames are copied as 136 up to the end and 376 from the
    // beginning.
    if (done < numFrames)
    {
        const auto rest = numFrames - done;
        const auto count = consumed.load();
        const auto start = static_cast<int> (count % (juce::uint64)ringCapacity);
        const auto first = std::min (rest, ringCapacity - start);

        if (destinations != nullptr)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                copyFrames (ring[(size_t)c], start, destinations[c] + done, first);
                copyFrames (ring[(size_t)c], 0, destinations[c] + done + first, rest - first);
            }
        }

        consumed = count + (juce::uint64)rest;
        // Stored after the copy, because the reading thread may overwrite these frames as soon as
        // it sees the new count.
        consumedTag.store (makeTag (sequence.load(), count + (juce::uint64)rest), std::memory_order_release);
    }

    position = position.load() + numFrames;
    return true;
}

void SourceReadAhead::seek (juce::int64 newPosition) noexcept
{
    const auto current = position.load();

    if (newPosition == current)
        return;

    // A short jump forward only discards frames already in memory, so what lies beyond them stays
    // usable.
    if (newPosition > current && newPosition - current <= getAvailable())
    {
        read (nullptr, static_cast<int> (newPosition - current));
        return;
    }

    // A jump backwards or beyond the stored audio tries the loop slot next; failing that, the ring
    // restarts and read() fails until the thread has caught up.
    const auto slot = activeSlot.load();

    if (slot >= 0 && tryEnterSlot (slot, newPosition))
        return;

    releaseSlot();
    restartRing (newPosition);
    position = newPosition;
}

bool SourceReadAhead::tryEnterSlot (int slot, juce::int64 target) noexcept
{
    const auto bit = 1 << slot;

    // Marking the slot before checking it pairs with the reading thread, which
    // unmarks a slot as ready before checking that it is not in use.
    usedSlots.fetch_or (bit);

    const auto start = slotStart[(size_t)slot].load();

    if (slotReady[(size_t)slot].load() && target >= start && target < start + slotFrames)
    {
        const auto previous = currentSlot.load();

        if (previous >= 0 && previous != slot)
            usedSlots.fetch_and (~(1 << previous));

        currentSlot = slot;
        slotOffset = static_cast<int> (target - start);
        // The ring carries on where the slot ends: a slot of 32768 frames starting at 1000
        // restarts it at 33768, whatever the target inside the slot, and it fills while the slot
        // is played.
        restartRing (start + slotFrames);
        position = target;
        return true;
    }

    // The mark must stay if playback is already inside this slot, or the reading thread could
    // overwrite audio still being played.
    if (currentSlot.load() != slot)
        usedSlots.fetch_and (~bit);

    return false;
}

void SourceReadAhead::releaseSlot() noexcept
{
    const auto slot = currentSlot.load();

    if (slot >= 0)
        usedSlots.fetch_and (~(1 << slot));

    currentSlot = -1;
    slotOffset = 0;
}

void SourceReadAhead::restartRing (juce::int64 from) noexcept
{
    auto next = (sequence.load() + 1) & sequenceMask;

    // Zero is skipped because run() begins with it as its own sequence and would take such a
    // request for one already handled.
    if (next == 0)
        next = 1;

    sequence = next;
    consumed = 0;
    consumedTag.store (makeTag (next, 0), std::memory_order_release);
    // The position goes first; the release store of the sequence makes it visible to the thread
    // that acquires the new number.
    requestPosition.store (from, std::memory_order_relaxed);
    requestSequence.store (next, std::memory_order_release);
}

void SourceReadAhead::setLoopStart (juce::int64 loopStart) noexcept
{
    loopStartRequest = loopStart < 0 ? -1 : loopStart;
    wakeUp.signal();
}

bool SourceReadAhead::isLoopStartReady() const noexcept
{
    const auto request = loopStartRequest.load();

    if (request < 0)
        return true;

    // The slot must start exactly at the requested position; one still holding an earlier loop
    // start does not count.
    const auto slot = activeSlot.load();
    return slot >= 0 && slotReady[(size_t)slot].load() && slotStart[(size_t)slot].load() == request;
}

bool SourceReadAhead::waitUntilAvailable (int frames, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    wakeUp.signal();

    for (;;)
    {
        if (getAvailable() >= frames && isLoopStartReady())
            return true;

        if (! isThreadRunning() || juce::Time::getMillisecondCounter() >= deadline)
            return false;

        // The short time-out makes the loop check its conditions again even when no signal comes.
        progress.wait (2);
    }
}

void SourceReadAhead::run()
{
    juce::uint32 runningSequence = 0;
    juce::int64 nextPosition = 0;
    juce::uint64 written = 0;

    while (! threadShouldExit())
    {
        const auto requested = requestSequence.load (std::memory_order_acquire);

        if (requested != runningSequence)
        {
            runningSequence = requested;
            nextPosition = requestPosition.load (std::memory_order_relaxed);
            written = 0;
            writtenTag.store (makeTag (runningSequence, 0), std::memory_order_release);
        }

        // The ring comes first while it runs low; the loop slot is read in between.
        const auto consumedNow = consumedTag.load (std::memory_order_acquire);
        // Counts of different sequences cannot be subtracted, so after a jump nothing counts as
        // stored and the ring takes priority. A ring of 65536 is low below 16384 frames.
        const auto stored =
            tagSequence (consumedNow) == runningSequence ? written - tagCount (consumedNow) : 0;
        const auto ringIsLow = stored < (juce::uint64) (ringCapacity / 4);

        const auto worked = ringIsLow ? fillRing (runningSequence, nextPosition, written)
                                      : (fillLoopSlot() || fillRing (runningSequence, nextPosition, written));

        // restartRing() does not signal wakeUp, so the timed wait bounds how long an idle thread
        // takes to look for a jump.
        if (worked)
            progress.signal();
        else
            wakeUp.wait (5);
    }
}

void SourceReadAhead::readSources (juce::int64 from, int frames)
{
    for (size_t s = 0; s < sources.size(); ++s)
    {
        juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers() + s * (size_t)channelsPerSource,
                                       channelsPerSource, frames);
        // The ring and the loop slot read the same sources in turn, so the position has to be set
        // for every block.
        sources[s]->setNextReadPosition (from);
        sources[s]->getNextAudioBlock (juce::AudioSourceChannelInfo (&view, 0, frames));
    }
}

bool SourceReadAhead::fillRing (juce::uint32 runningSequence, juce::int64& nextPosition,
                                juce::uint64& written)
{
    const auto consumedNow = consumedTag.load (std::memory_order_acquire);

    // The playing side has jumped elsewhere: the restart request is on its way.
    if (tagSequence (consumedNow) != runningSequence)
        return false;

    // Only space the playing side has given back may be written: with 70000 frames written and
    // 10000 consumed, 5536 of 65536 are free.
    const auto free = ringCapacity - static_cast<int> (written - tagCount (consumedNow));

    if (free <= 0)
        return false;

    const auto frames = std::min (free, chunkFrames);
    readSources (nextPosition, frames);

    const auto start = static_cast<int> (written % (juce::uint64)ringCapacity);
    const auto first = std::min (frames, ringCapacity - start);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* from = scratch.getReadPointer (c);
        std::memcpy (ring[(size_t)c].data() + start, from, (size_t)first * sizeof (float));
        std::memcpy (ring[(size_t)c].data(), from + first, (size_t)(frames - first) * sizeof (float));
    }

    written += (juce::uint64)frames;
    nextPosition += frames;
    // Published after the copy, so the playing side never counts frames that are not yet in the
    // ring.
    writtenTag.store (makeTag (runningSequence, written), std::memory_order_release);
    return true;
}

bool SourceReadAhead::fillLoopSlot()
{
    const auto request = loopStartRequest.load();

    if (request < 0 || isLoopStartReady())
    {
        fillingSlot = -1;
        return false;
    }

    // A loop start that changes midway abandons the unfinished slot and begins again with a fresh
    // choice.
    if (fillingSlot < 0 || fillingStart != request)
    {
        fillingSlot = -1;
        const auto active = activeSlot.load();
        const auto used = usedSlots.load();
        int candidate = -1;

        // Prefer the slot that is neither in use nor the current loop start, so a wrap
        // still finds the old loop start until the new one is ready.
        for (int j = 0; j < numSlots && candidate < 0; ++j)
            if ((used & (1 << j)) == 0 && j != active)
                candidate = j;

        for (int j = 0; j < numSlots && candidate < 0; ++j)
            if ((used & (1 << j)) == 0)
                candidate = j;

        if (candidate < 0)
            return false;

        // Unmarked before the second look at usedSlots: either this thread sees the playing side's
        // mark and backs off, or the playing side finds the slot not ready.
        slotReady[(size_t)candidate].store (false);

        if ((usedSlots.load() & (1 << candidate)) != 0)
            return false;

        if (activeSlot.load() == candidate)
            activeSlot = -1;

        fillingSlot = candidate;
        fillingStart = request;
        fillingDone = 0;
    }

    // One block per call lets run() top up the ring in between; a slot of 32768 frames takes eight
    // calls.
    const auto frames = std::min (chunkFrames, slotFrames - fillingDone);
    readSources (fillingStart + fillingDone, frames);

    for (int c = 0; c < numChannels; ++c)
        std::memcpy (slots[(size_t)fillingSlot][(size_t)c].data() + fillingDone, scratch.getReadPointer (c),
                     (size_t)frames * sizeof (float));

    fillingDone += frames;

    if (fillingDone == slotFrames)
    {
        // The start is set before the ready flag and activeSlot last, so whoever finds the slot
        // through activeSlot sees it complete.
        slotStart[(size_t)fillingSlot] = fillingStart;
        slotReady[(size_t)fillingSlot].store (true);
        activeSlot = fillingSlot;
        fillingSlot = -1;
    }

    return true;
}

} // namespace model
