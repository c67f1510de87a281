// The framework's web view on this platform reads its helper's events on a thread of its own
// that waits for them with poll() and a zero time-out, in a loop: it spins at full speed for as
// long as a web view exists. Every call of the framework's code to poll() comes here (the link
// wraps poll for the executables that link the framework); only that thread's zero time-outs are
// turned into a wait for its descriptors, which is what its loop waits for anyway. Its
// descriptors include the one the framework writes to when it ends the thread, so the wait ends
// then too.

#include "foundation/platform/WebViewHelper.h"

#include <cstring>
#include <poll.h>
#include <sys/prctl.h>

extern "C" int __real_poll (struct pollfd* descriptors, nfds_t count, int timeoutMs);

namespace
{
bool isWebViewReader()
{
    // The reader names itself before its first poll; no other thread takes that name.
    char name[16] = {};
    ::prctl (PR_GET_NAME, name, 0, 0, 0);
    return std::strcmp (name, platform::WebViewHelper::readerThreadName) == 0;
}
} // namespace

extern "C" int __wrap_poll (struct pollfd* descriptors, nfds_t count, int timeoutMs)
{
    if (timeoutMs == 0)
    {
        static thread_local const bool reader = isWebViewReader();

        if (reader)
            timeoutMs = -1;
    }

    return __real_poll (descriptors, count, timeoutMs);
}
