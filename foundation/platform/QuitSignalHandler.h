#pragma once

#include <functional>
#include <juce_events/juce_events.h>

namespace platform
{

/** Turns SIGINT and SIGTERM into a quit request on the message thread.

    The signal handler only writes one byte to a pipe; the message loop watches
    the pipe and calls onQuitRequested there, so the usual quit path (questions
    about unsaved projects, orderly shutdown) runs instead of an abrupt exit.
    The previous handlers come back when the object is deleted. Only one may
    exist at a time.
*/
class QuitSignalHandler final
{
public:
    explicit QuitSignalHandler (std::function<void()> onQuitRequested);
    ~QuitSignalHandler();

    /** Readable from a quit signal until the message loop has handled it; -1 while no handler
        exists. For a wait that blocks the message thread and must end when a quit is asked for. */
    static int getPendingQuitDescriptor() noexcept;

private:
    void handleReadable();

    std::function<void()> onQuitRequested;
    int pipeEnds[2] = {-1, -1};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSignalHandler)
};

} // namespace platform
