#pragma once

#include "support/TestEnvironment.h"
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

/** A program started with posix_spawn, its output (both streams) appended to a file.

    Unlike a fork, the spawn runs nothing of this process in the child: a fork of a process whose other
    threads hold locks (the sanitizer's allocator, for one) can hang the child before it runs the
    program. Killed when destroyed if it still runs.
*/
class SpawnedProgram
{
public:
    /** Starts arguments[0] (searched in PATH) in the working folder given, or in this process's.
        Given an executable, runs that file instead, with arguments[0] as the name it was started by. */
    SpawnedProgram (const juce::StringArray& arguments, const juce::File& output,
                    const juce::File& workingFolder = {}, const juce::File& executable = {})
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
                                          O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        if (workingFolder != juce::File())
            posix_spawn_file_actions_addchdir_np (&actions, workingFolder.getFullPathName().toRawUTF8());

        const auto file = executable != juce::File() ? executable.getFullPathName().toStdString()
                          : texts.empty()            ? std::string()
                                                     : texts.front();
        started = ! texts.empty() &&
                  ::posix_spawnp (&pid, file.c_str(), &actions, nullptr, argv.data(), environ) == 0;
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

    /** The exit status once the program ended within the limit (128 + the signal that ended it), else
     * nothing.
     */
    std::optional<int> waitForExit (int limitMs = waitLimitMs())
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)limitMs;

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

    void terminate() const { ::kill (pid, SIGTERM); }

    pid_t getPid() const noexcept { return pid; }

    bool started = false;

private:
    pid_t pid = -1;
    std::optional<int> exitStatus;

    JUCE_DECLARE_NON_COPYABLE (SpawnedProgram)
};

} // namespace test_support
