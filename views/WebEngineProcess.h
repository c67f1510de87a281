#pragma once

#include <vector>

namespace custom
{

/** The web engine's helper process of one native web view, and the framework's thread that reads
    the helper's events.

    The framework on this platform starts the helper as a child process and reads its events on a
    thread of its own, which hands each event to the message thread and waits until it has been
    handled there. A view may only be destroyed while that thread waits for the helper, not for the
    message thread: the framework's destructor waits for the thread. Pausing the helper first
    (SIGSTOP) makes sure nothing new arrives, and the thread's current system call tells where it
    waits. Neither is offered by the framework, so both are found through /proc: the helper and the
    thread are the ones that appear while the view is made. Message thread only.
*/
class WebEngineProcess
{
public:
    /** The helpers and threads that exist before a view is made. */
    struct Snapshot
    {
        std::vector<int> helpers;
        std::vector<int> threads;
    };

    static Snapshot takeSnapshot();

    /** The helper and the reader thread that appeared since the snapshot. */
    static WebEngineProcess findSince (const Snapshot& before);

    WebEngineProcess() = default;

    bool hasHelper() const noexcept { return helperPid > 0; }

    /** Stops the helper where it is; it sends nothing until resumed. */
    void pause() const;

    /** Lets a paused helper run again. */
    void resume() const;

    /** The reader thread waits for the helper (or has ended), not for the message thread. */
    bool isReaderWaitingForTheHelper() const;

    int getHelperPid() const noexcept { return helperPid; }

private:
    int helperPid = -1;
    std::vector<int> newThreads;
};

} // namespace custom
