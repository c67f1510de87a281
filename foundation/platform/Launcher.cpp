#include "foundation/platform/Launcher.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform
{

namespace
{
std::mutex launcherLock;
std::unique_ptr<Launcher> current;
const char* const openerProgram = "xdg-open";
const char* const nullDevice = "/dev/null";

/** Collects the child's exit on a thread of its own: the opener may run as long as the program
    it starts, and the message thread must never wait for it. */
void reapWhenItEnds (pid_t child)
{
    try
    {
        std::thread (
            [child]
            {
                while (::waitpid (child, nullptr, 0) < 0 && errno == EINTR)
                {
                }
            })
            .detach();
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the child stays until the program ends, but the launch went well.
    }
}

/** Spawns the program found through PATH with the arguments; the child's pid, or -1 when it
    could not be started. The child gets no input, its output goes nowhere, and it starts with
    every signal at its default action and none blocked, whatever this process has changed. */
pid_t spawn (std::vector<std::string> arguments)
{
    std::vector<char*> argv;

    for (auto& argument : arguments)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawnattr_init (&attributes);

    ::posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, nullDevice, O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, nullDevice, O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, nullDevice, O_WRONLY, 0);

    sigset_t allSignals;
    sigset_t noSignals;
    sigfillset (&allSignals);
    sigemptyset (&noSignals);
    ::posix_spawnattr_setsigdefault (&attributes, &allSignals);
    ::posix_spawnattr_setsigmask (&attributes, &noSignals);
    ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // The C library reports a program that cannot be run (missing, not executable) as an error
    // here, not as a child that ends at once.
    pid_t child = -1;
    const auto failed = ::posix_spawnp (&child, argv[0], &actions, &attributes, argv.data(), environ) != 0;

    ::posix_spawnattr_destroy (&attributes);
    ::posix_spawn_file_actions_destroy (&actions);
    return failed ? -1 : child;
}
} // namespace

Launcher& Launcher::get()
{
    std::lock_guard<std::mutex> lock (launcherLock);

    if (current == nullptr)
        current = std::make_unique<XdgOpenLauncher>();

    return *current;
}

void Launcher::set (std::unique_ptr<Launcher> replacement)
{
    std::lock_guard<std::mutex> lock (launcherLock);
    current = std::move (replacement);
}

bool XdgOpenLauncher::open (const juce::String& address)
{
    if (address.isEmpty())
        return false;

    const auto child = spawn ({openerProgram, address.toStdString()});

    if (child < 0)
        return false;

    reapWhenItEnds (child);
    return true;
}

} // namespace platform
