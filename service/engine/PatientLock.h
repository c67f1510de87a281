#pragma once

#include <functional>
#include <juce_core/juce_core.h>

namespace engine
{

/** Takes a critical section by trying to enter it, pausing between attempts.

    The separation engine, its jobs and the projects share state under such
    locks. The pause decides how the waiting thread spends the gap (a plain
    sleep, or a wait that a job's thread can be woken from) and whether it
    should give up, which a job's thread does when it is asked to exit.
*/
class PatientLock
{
public:
    /** Returns false to give up waiting. */
    using Pause = std::function<bool()>;

    PatientLock (const juce::CriticalSection& lockToTake, const Pause& pause) : lock (lockToTake)
    {
        while (! lock.tryEnter())
            if (! pause())
                return;

        locked = true;
    }

    ~PatientLock()
    {
        if (locked)
            lock.exit();
    }

    bool isLocked() const noexcept { return locked; }

    /** A pause that sleeps for the given time and never gives up. */
    static Pause sleepFor (int milliseconds)
    {
        return [milliseconds]
        {
            juce::Thread::sleep (milliseconds);
            return true;
        };
    }

private:
    const juce::CriticalSection& lock;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (PatientLock)
};

} // namespace engine
