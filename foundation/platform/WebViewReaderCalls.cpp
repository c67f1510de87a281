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
// comes first; without an answer, the helper it started is killed and the read fails, which the
// framework takes for a helper that could not start. The framework's clean-up then reaps the helper;
// one that did not exit on its own counts for it as still running, so it would wait a second and a
// half and signal the reaped process's number, which may by then be another program's. Its wait
// (waitpid(), wrapped too) reports such a helper as ended normally instead.
//
// The framework starts the helper with fork() and then builds its arguments in the child, which
// allocates: a lock of the allocator held by another thread at the fork stays locked in the child
// for ever, and the helper never starts. Under the start limit the fork is a posix_spawn() of the
// same program with the arguments the child would build, on the two pipes made just before it.
// Those pipes are made close-on-exec, so that no other program started meanwhile (by another
// thread) holds an end of them; only the helper gets its two ends.
//
// All of this follows what the framework's web view source does (the build checks that it is the
// one this was written for). A call in an order it does not expect is reported once, to whoever
// WebViewHelper::reportUnexpectedCallsTo() names, and then left as the framework made it.

#include "foundation/platform/WebViewHelper.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <juce_events/juce_events.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern "C" int __real_poll (struct pollfd* descriptors, nfds_t count, int timeoutMs);
extern "C" ssize_t __real_read (int descriptor, void* buffer, size_t size);
extern "C" int __real_pipe (int ends[2]);
extern "C" pid_t __real_fork();
extern "C" pid_t __real_waitpid (pid_t process, int* status, int options);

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
thread_local std::array<std::array<int, 2>, 2> startPipes{{{-1, -1}, {-1, -1}}};
thread_local size_t startPipeCount = 0;

/** Set once the helper is started: the framework's later pipes (one to end its reader) are its own. */
thread_local bool helperForked = false;

void forgetStartPipes()
{
    helperForked = false;
    startPipes = {{{-1, -1}, {-1, -1}}};
    startPipeCount = 0;
}

/** The helper started while a web view is made: the only process the limit ends. */
thread_local pid_t startedHelper = -1;

/** The reading end of the started helper's channel of user links, until the view's maker takes it. */
thread_local int startedUserLinks = -1;

void closeUserLinks()
{
    if (startedUserLinks >= 0)
        ::close (startedUserLinks);

    startedUserLinks = -1;
}

/** The calls in an order the framework's source does not make, each reported once. */
enum class Unexpected
{
    thirdPipe,
    forkWithoutPipes,
    readOfAnotherPipe,
    tooManyKilledHelpers,
    forkAfterTheHelper,
    count
};

constexpr const char* unexpectedTexts[] = {
    "The web view made more pipes than its helper needs before starting it; its start is left as it is.",
    "The web view started its helper without its two pipes; the helper's start is left as it is.",
    "The web view waited on a pipe other than its helper's events; the wait is left without a limit.",
    "More helpers were killed at their start than can be kept; one of them may count as killed when reaped.",
    "The web view started another process after its helper; that process is left as it is.",
};
static_assert (std::size (unexpectedTexts) == (size_t)Unexpected::count);

std::atomic<platform::WebViewHelper::UnexpectedCallReporter> unexpectedCallReporter{nullptr};
std::array<std::atomic<bool>, (size_t)Unexpected::count> reported{};

void report (Unexpected what)
{
    auto* reporter = unexpectedCallReporter.load();

    if (reporter != nullptr && ! reported[(size_t)what].exchange (true))
        reporter (unexpectedTexts[(size_t)what]);
}

/** Helpers the limit killed that nobody has reaped yet. Plain atomics: waitpid() may be called from a
    signal handler, where no lock may be taken. */
constexpr size_t maxEndedHelpers = 8;
std::array<std::atomic<pid_t>, maxEndedHelpers> endedHelpers{};

void rememberEndedHelper (pid_t process)
{
    for (auto& slot : endedHelpers)
        if (pid_t empty = 0; slot.compare_exchange_strong (empty, process))
            return;

    report (Unexpected::tooManyKilledHelpers);
}

/** True once for a helper the limit killed; it is forgotten then, as its number may be reused. */
bool takeEndedHelper (pid_t process)
{
    for (auto& slot : endedHelpers)
        if (pid_t expected = process; slot.compare_exchange_strong (expected, 0))
            return true;

    return false;
}

/** The helper's own ends of the two pipes: the commands it reads and the events it writes. */
std::array<int, 2> helperEnds()
{
    return {startPipes[1][0], startPipes[0][1]};
}

/** This process's environment without the channel's variable (one inherited would win over the
    helper's own: the first of two is the one read), with the variable added unless it is empty. */
std::vector<char*> environmentWith (std::string& variable)
{
    std::vector<char*> environment;
    const auto prefix = std::string (platform::WebViewHelper::userLinksVariable) + "=";

    for (auto** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp (*entry, prefix.c_str(), prefix.size()) != 0)
            environment.push_back (*entry);

    if (! variable.empty())
        environment.push_back (variable.data());

    environment.push_back (nullptr);
    return environment;
}

/** Starts the helper as the framework's forked child would, without running anything in between, with
    a channel of its own on which it tells the links the user clicks. */
pid_t spawnHelper()
{
    const auto& events = startPipes[0];
    const auto& commands = startPipes[1];

    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto readFrom = juce::String (commands[0]);
    const auto writeTo = juce::String (events[1]);
    const char* argv[] = {program.toRawUTF8(), platform::WebViewHelper::argument, readFrom.toRawUTF8(),
                          writeTo.toRawUTF8(), nullptr};

    int userLinks[2] = {-1, -1};
    closeUserLinks();

    std::string variable;

    if (::pipe2 (userLinks, O_CLOEXEC | O_NONBLOCK) == 0)
        variable =
            std::string (platform::WebViewHelper::userLinksVariable) + "=" + std::to_string (userLinks[1]);

    auto environment = environmentWith (variable);

    // The pipes are close-on-exec; a descriptor duplicated onto itself is kept open across the start.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);

    for (const auto end : helperEnds())
        posix_spawn_file_actions_adddup2 (&actions, end, end);

    if (userLinks[1] >= 0)
        posix_spawn_file_actions_adddup2 (&actions, userLinks[1], userLinks[1]);

    pid_t helper = -1;
    const auto failed =
        ::posix_spawn (&helper, argv[0], &actions, nullptr, const_cast<char**> (argv), environment.data());
    posix_spawn_file_actions_destroy (&actions);

    if (userLinks[1] >= 0)
        ::close (userLinks[1]);

    if (failed == 0)
        startedUserLinks = userLinks[0];
    else if (userLinks[0] >= 0)
        ::close (userLinks[0]);

    return failed == 0 ? helper : -1;
}

/** Kills the helper this thread started, in whatever state it is (stopped or still loading); nothing
    else, whichever other process holds an end of its pipes. */
void endStartedHelper()
{
    if (startedHelper <= 0)
        return;

    rememberEndedHelper (startedHelper);
    ::kill (startedHelper, SIGKILL);
    startedHelper = -1;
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

    endStartedHelper();
    errno = ETIMEDOUT;
    return -1;
}
} // namespace

namespace platform
{
WebViewHelper::ScopedStartLimit::ScopedStartLimit (int quitDescriptor, int limitMs)
{
    startLimit = StartLimit{quitDescriptor, limitMs};
    forgetStartPipes();
    startedHelper = -1;
    closeUserLinks();
}

WebViewHelper::ScopedStartLimit::~ScopedStartLimit()
{
    startLimit.reset();
    forgetStartPipes();
    startedHelper = -1;
    closeUserLinks();
}

int WebViewHelper::takeUserLinkChannel()
{
    return std::exchange (startedUserLinks, -1);
}

int WebViewHelper::countKilledHelpersNotReaped() noexcept
{
    return (int)std::count_if (endedHelpers.begin(), endedHelpers.end(),
                               [] (const std::atomic<pid_t>& slot) { return slot.load() > 0; });
}

void WebViewHelper::reportUnexpectedCallsTo (UnexpectedCallReporter reporter)
{
    unexpectedCallReporter = reporter;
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
    // The framework reads the helper's first answer from the events pipe it made last but one.
    if (startLimit.has_value() && isPipe (descriptor))
    {
        if (descriptor == startPipes[0][0])
            return readWithinStartLimit (descriptor, buffer, size, *startLimit);

        report (Unexpected::readOfAnotherPipe);
    }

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
    if (! startLimit.has_value() || helperForked)
        return __real_pipe (ends);

    if (startPipeCount >= startPipes.size())
    {
        report (Unexpected::thirdPipe);
        return __real_pipe (ends);
    }

    const auto result = ::pipe2 (ends, O_CLOEXEC);

    if (result == 0)
        startPipes[startPipeCount++] = {ends[0], ends[1]};

    return result;
}

extern "C" pid_t __wrap_fork()
{
    if (! startLimit.has_value())
        return __real_fork();

    // One helper a web view: a later fork is the caller's own, and must neither start a second helper
    // nor take the first one's place.
    if (helperForked)
    {
        report (Unexpected::forkAfterTheHelper);
        return __real_fork();
    }

    helperForked = true;

    // Where the framework would not run the helper as a program, its child is left as it is.
    if (! juce::JUCEApplicationBase::isStandaloneApp())
        return __real_fork();

    if (startPipeCount != startPipes.size())
    {
        report (Unexpected::forkWithoutPipes);
        return __real_fork();
    }

    auto helper = spawnHelper();

    if (helper <= 0)
    {
        // The framework's child runs the helper itself then, which needs its ends across the start.
        for (const auto end : helperEnds())
            ::fcntl (end, F_SETFD, 0);

        helper = __real_fork();
    }

    if (helper > 0)
        startedHelper = helper;

    return helper;
}

extern "C" pid_t __wrap_waitpid (pid_t process, int* status, int options)
{
    const auto result = __real_waitpid (process, status, options);

    // A helper the start limit killed has ended as far as anyone waiting for it is concerned. Its entry
    // goes at any reap (it may have ended on its own just before the kill): its number may be reused.
    if (result > 0 && takeEndedHelper (result) && status != nullptr && WIFSIGNALED (*status))
        *status = 0;

    return result;
}
