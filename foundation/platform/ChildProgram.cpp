/*
 * Starts a program with posix_spawnp and follows it to its end with waitpid. start() keeps the pid
 * from spawn(); isRunning() polls and waitForExit() blocks, and both store the outcome in
 * exitCode. Once that is set the system may reuse the pid, so nothing here signals or waits on it
 * again.
 */
#include "foundation/platform/ChildProgram.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform
{

namespace
{
const char* const nullDevice = "/dev/null";

/** The exit code of a child whose end could not be collected: not a success. */
constexpr int lostChild = -1;
} // namespace

ChildProgram::~ChildProgram()
{
    // This call also collects a child that has already ended; one still alive is killed, then
    // waited for so that no zombie stays.
    if (isRunning())
    {
        kill();
        waitForExit();
    }
}

bool ChildProgram::start (const juce::StringArray& arguments)
{
    jassert (child < 0); // one child per object

    if (child >= 0)
        return false;

    const auto started = spawn (arguments);

    if (started < 0)
        return false;

    child = started;
    return true;
}

pid_t ChildProgram::spawn (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return -1;

    std::vector<std::string> texts;

    for (const auto& argument : arguments)
        texts.push_back (argument.toStdString());

    // These pointers lead into texts, which must not grow from here on: a reallocation could move
    // the strings.
    std::vector<char*> argv;

    for (auto& text : texts)
        argv.push_back (text.data());

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawnattr_init (&attributes);

    ::posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, nullDevice, O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, nullDevice, O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, nullDevice, O_WRONLY, 0);

    // Ignored signals and the blocked mask would otherwise pass through exec to the new program.
    sigset_t allSignals;
    sigset_t noSignals;
    sigfillset (&allSignals);
    sigemptyset (&noSignals);
    ::posix_spawnattr_setsigdefault (&attributes, &allSignals);
    ::posix_spawnattr_setsigmask (&attributes, &noSignals);
    ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // The C library reports a program that cannot be run (missing, not executable) as an error
    // here, not as a child that ends at once.
    pid_t started = -1;
    const auto failed = ::posix_spawnp (&started, argv[0], &actions, &attributes, argv.data(), environ) != 0;

    ::posix_spawnattr_destroy (&attributes);
    ::posix_spawn_file_actions_destroy (&actions);
    return failed ? -1 : started;
}

bool ChildProgram::isRunning()
{
    if (child < 0 || exitCode.has_value())
        return false;

    int status = 0;
    const auto result = ::waitpid (child, &status, WNOHANG);

    // A result of 0 means the child still runs; an interrupted call leaves exitCode empty too, so
    // the next call asks again.
    if (result == child)
        collect (status);
    else if (result < 0 && errno != EINTR)
        exitCode = lostChild;

    return ! exitCode.has_value();
}

void ChildProgram::kill() const
{
    if (child > 0 && ! exitCode.has_value())
        ::kill (child, SIGKILL);
}

std::optional<int> ChildProgram::waitForExit()
{
    while (child > 0 && ! exitCode.has_value())
    {
        int status = 0;

        // Any error but an interruption, such as ECHILD, ends the loop with -1 instead of
        // repeating it for ever.
        if (::waitpid (child, &status, 0) == child)
            collect (status);
        else if (errno != EINTR)
            exitCode = lostChild;
    }

    return exitCode;
}

void ChildProgram::collect (int status)
{
    // An exit with 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
    exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

} // namespace platform
