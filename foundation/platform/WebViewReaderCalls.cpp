// The framework's web view on this platform reads its helper's events on a thread of its own
// that waits for them with poll() and a zero time-out, in a loop: it spins at full speed for as
// long as a web view exists. Every call of the framework's code to poll() and read() comes here
// (the link wraps both for the executables that link the framework); only that thread's calls are
// changed.
//
// Its zero time-outs are turned into a wait for its descriptors, which is what its loop waits
// for anyway. Its descriptors include the one the framework writes to when it ends the thread,
// so the wait ends then too.
//
// Its reading loop takes the end of the helper's pipe for "nothing yet" and reads again at once,
// for ever, once the helper has gone (killed, crashed, or ended by a signal to the whole process
// group). The end of a pipe is reported to it as "nothing yet" a single time instead, and from
// then on its waits leave that pipe out: the thread then waits only for the framework to end it.

#include "foundation/platform/WebViewHelper.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

extern "C" int __real_poll (struct pollfd* descriptors, nfds_t count, int timeoutMs);
extern "C" ssize_t __real_read (int descriptor, void* buffer, size_t size);

namespace
{
/** The reader waits on two descriptors: the framework's own and the helper's pipe. */
constexpr size_t maxWatched = 8;

bool isWebViewReader()
{
    // The reader names itself before its first poll; no other thread takes that name.
    char name[16] = {};
    ::prctl (PR_GET_NAME, name, 0, 0, 0);
    return std::strcmp (name, platform::WebViewHelper::readerThreadName) == 0;
}

bool isThisThreadTheReader()
{
    static thread_local const bool reader = isWebViewReader();
    return reader;
}

/** The pipe whose end this thread has seen; a reader only ever reads one. */
thread_local int endedDescriptor = -1;

int pollWithoutTheEndedPipe (struct pollfd* descriptors, nfds_t count)
{
    if (count > maxWatched)
        return __real_poll (descriptors, count, -1);

    // A negative descriptor is left out by poll, which then reports nothing for it.
    std::array<pollfd, maxWatched> watched{};

    for (nfds_t i = 0; i < count; ++i)
    {
        watched[i] = descriptors[i];

        if (watched[i].fd == endedDescriptor)
            watched[i].fd = -1;
    }

    const auto result = __real_poll (watched.data(), count, -1);

    for (nfds_t i = 0; i < count; ++i)
        descriptors[i].revents = watched[i].revents;

    return result;
}
} // namespace

extern "C" int __wrap_poll (struct pollfd* descriptors, nfds_t count, int timeoutMs)
{
    if (timeoutMs != 0 || ! isThisThreadTheReader())
        return __real_poll (descriptors, count, timeoutMs);

    return endedDescriptor < 0 ? __real_poll (descriptors, count, -1)
                               : pollWithoutTheEndedPipe (descriptors, count);
}

extern "C" ssize_t __wrap_read (int descriptor, void* buffer, size_t size)
{
    const auto result = __real_read (descriptor, buffer, size);

    if (result == 0 && size > 0 && isThisThreadTheReader())
    {
        endedDescriptor = descriptor;
        errno = EAGAIN;
        return -1;
    }

    return result;
}
