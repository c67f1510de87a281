#pragma once

#include <csignal>
#include <fcntl.h>
#include <juce_core/juce_core.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace test_support
{

/** A program started with posix_spawn, its output (both streams) going to a file.

    Unlike a fork, the spawn runs nothing of this process in the child: a fork of a process whose other
    threads hold locks (the sanitizer's allocator, for one) can hang the child before it runs the
    program. Killed when destroyed if it still runs.
*/
class SpawnedProgram
{
public:
    SpawnedProgram (const juce::StringArray& arguments, const juce::File& output)
    {
        std::vector<std::string> texts;

        for (const auto& argument : arguments)
            texts.push_back (argument.toStdString());

        std::vector<char*> argv;

        for (auto& text : texts)
            argv.push_back (text.data());

        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, output.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        started =
            ! texts.empty() && ::posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~SpawnedProgram()
    {
        if (started && ! exitStatus.has_value())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    /** The exit status once the program ended within the time (128 + the signal that ended it), else nothing.
     */
    std::optional<int> waitForExit (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

        while (started && ! exitStatus.has_value())
        {
            int status = 0;

            if (::waitpid (pid, &status, WNOHANG) == pid)
                exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            else if (juce::Time::getMillisecondCounter() >= end)
                break;
            else
                juce::Thread::sleep (10);
        }

        return exitStatus;
    }

    bool started = false;

private:
    pid_t pid = -1;
    std::optional<int> exitStatus;

    JUCE_DECLARE_NON_COPYABLE (SpawnedProgram)
};

} // namespace test_support
