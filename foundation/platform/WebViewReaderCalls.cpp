// The framework's web view on this platform reads its helper's events on a thread of its own
// that waits for them with poll() and a zero time-out, in a loop: it spins at full speed for as
// long as a web view exists. Every call of the framework's code to poll(), read(), pipe() and
// fork() comes here (the link wraps them for the executables that link the framework); only the
// calls of that thread, and of a thread while it makes a web view, are changed.
//
// Its zero time-outs are turned into a wait for its descriptors, which is what its loop waits
// for anyway. Its descriptors include the one the framework writes to when it ends the thread,
// so the wait ends then too.
//
// Its reading loop takes the end of the helper's pipe for "nothing yet" and reads again at once,
// for ever, once the helper has gone (killed, crashed, or ended by a signal to the whole process
// group). The end of a pipe is reported to it as "nothing yet" a single time instead, and from
// then on its waits leave that pipe out: the thread then waits only for the framework to end it.
//
// Making a web view blocks the thread that makes it in a read() of the helper's first answer. Under
// a WebViewHelper::ScopedStartLimit that read waits for the answer, a quit or the limit, whichever
// comes first; without an answer, the helper is killed and the read fails, which the framework takes
// for a helper that could not start.
//
// The framework starts the helper with fork() and then builds its arguments in the child, which
// allocates: a lock of the allocator held by another thread at the fork stays locked in the child
// for ever, and the helper never starts. Under the start limit the fork is a posix_spawn() of the
// same program with the arguments the child would build, on the two pipes made just before it.

#include "foundation/platform/WebViewHelper.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <juce_events/juce_events.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int __real_poll (struct pollfd* descriptors, nfds_t count, int timeoutMs);
extern "C" ssize_t __real_read (int descriptor, void* buffer, size_t size);
extern "C" int __real_pipe (int ends[2]);
extern "C" pid_t __real_fork();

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

struct StartLimit
{
    int quitDescriptor = -1;
    int limitMs = 0;
};

/** Set on the thread that makes a web view, while it makes it. */
thread_local std::optional<StartLimit> startLimit;

/** The pipes made while a web view is made, in order: the helper's events, then its commands. */
thread_local std::array<std::array<int, 2>, 2> startPipes{};
thread_local size_t startPipeCount = 0;

/** Starts the helper as the framework's forked child would, without running anything in between. */
pid_t spawnHelper()
{
    const auto& events = startPipes[0];
    const auto& commands = startPipes[1];

    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto readFrom = juce::String (commands[0]);
    const auto writeTo = juce::String (events[1]);
    const char* argv[] = {program.toRawUTF8(), platform::WebViewHelper::argument, readFrom.toRawUTF8(),
                          writeTo.toRawUTF8(), nullptr};

    // The ends the framework's child closes before it runs the helper.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addclose (&actions, events[0]);
    posix_spawn_file_actions_addclose (&actions, commands[1]);

    pid_t helper = -1;
    const auto failed =
        ::posix_spawn (&helper, argv[0], &actions, nullptr, const_cast<char**> (argv), environ);
    posix_spawn_file_actions_destroy (&actions);
    return failed == 0 ? helper : -1;
}

pid_t parentOf (const std::filesystem::path& process)
{
    std::ifstream in (process / "stat");
    std::string stat ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    // The name in brackets may hold anything; the state and the parent follow its last bracket.
    const auto nameEnd = stat.rfind (')');
    char state = 0;
    int parent = 0;

    if (nameEnd == std::string::npos ||
        std::sscanf (stat.c_str() + nameEnd + 1, " %c %d", &state, &parent) != 2)
        return 0;

    return parent;
}

bool holdsPipe (const std::filesystem::path& process, const struct stat& pipe)
{
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator (process / "fd", error))
    {
        struct stat held
        {
        };

        if (::stat (entry.path().c_str(), &held) == 0 && held.st_dev == pipe.st_dev &&
            held.st_ino == pipe.st_ino)
            return true;
    }

    return false;
}

/** Kills the processes this one started that hold the other end of the pipe: the framework then
    finds its helper ended, in whatever state it was (stopped or still loading). */
void killWritersOf (int descriptor)
{
    struct stat pipe
    {
    };

    if (::fstat (descriptor, &pipe) != 0)
        return;

    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc", error))
    {
        const auto pid = std::atoi (entry.path().filename().c_str());

        if (pid > 0 && parentOf (entry.path()) == ::getpid() && holdsPipe (entry.path(), pipe))
            ::kill (pid, SIGKILL);
    }
}

bool isPipe (int descriptor)
{
    struct stat status
    {
    };
    return ::fstat (descriptor, &status) == 0 && S_ISFIFO (status.st_mode);
}

/** Reads once the descriptor has something, or fails when a quit comes first or the limit passes. */
ssize_t readWithinStartLimit (int descriptor, void* buffer, size_t size, StartLimit limit)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (limit.limitMs);

    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();

        if (left <= 0)
            break;

        // The quit descriptor is only looked at, never read: the message loop handles the quit.
        std::array<pollfd, 2> watched{{{descriptor, POLLIN, 0}, {limit.quitDescriptor, POLLIN, 0}}};
        const auto ready = __real_poll (watched.data(), watched.size(), (int)left);

        if (ready < 0 && errno != EINTR)
            return -1;

        if (ready > 0 && watched[0].revents != 0)
            return __real_read (descriptor, buffer, size);

        if (ready > 0 && watched[1].revents != 0)
            break;
    }

    killWritersOf (descriptor);
    errno = ETIMEDOUT;
    return -1;
}
} // namespace

namespace platform
{
WebViewHelper::ScopedStartLimit::ScopedStartLimit (int quitDescriptor, int limitMs)
{
    startLimit = StartLimit{quitDescriptor, limitMs};
    startPipeCount = 0;
}

WebViewHelper::ScopedStartLimit::~ScopedStartLimit()
{
    startLimit.reset();
    startPipeCount = 0;
}
} // namespace platform

extern "C" int __wrap_poll (struct pollfd* descriptors, nfds_t count, int timeoutMs)
{
    if (timeoutMs != 0 || ! isThisThreadTheReader())
        return __real_poll (descriptors, count, timeoutMs);

    return endedDescriptor < 0 ? __real_poll (descriptors, count, -1)
                               : pollWithoutTheEndedPipe (descriptors, count);
}

extern "C" ssize_t __wrap_read (int descriptor, void* buffer, size_t size)
{
    if (startLimit.has_value() && isPipe (descriptor))
        return readWithinStartLimit (descriptor, buffer, size, *startLimit);

    const auto result = __real_read (descriptor, buffer, size);

    if (result == 0 && size > 0 && isThisThreadTheReader())
    {
        endedDescriptor = descriptor;
        errno = EAGAIN;
        return -1;
    }

    return result;
}

extern "C" int __wrap_pipe (int ends[2])
{
    const auto result = __real_pipe (ends);

    if (result == 0 && startLimit.has_value() && startPipeCount < startPipes.size())
        startPipes[startPipeCount++] = {ends[0], ends[1]};

    return result;
}

extern "C" pid_t __wrap_fork()
{
    // Where the framework would not run the helper as a program, its child is left as it is.
    if (! startLimit.has_value() || startPipeCount != startPipes.size() ||
        ! juce::JUCEApplicationBase::isStandaloneApp())
        return __real_fork();

    startPipeCount = 0;
    const auto helper = spawnHelper();
    return helper > 0 ? helper : __real_fork();
}
