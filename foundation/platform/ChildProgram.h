#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <sys/types.h>

namespace platform
{

/** A program run as a child process, its input, output and errors going nowhere.

    Started with posix_spawn, which runs nothing of this process in the child. The framework's
    child process forks and then builds the argument list in the child: a fork of a process
    whose other threads hold a lock (the sanitizers' allocator takes spin locks) can leave that
    child spinning for ever before it ever runs the program, orphaned once this process ends.
    The child starts with every signal at its default action and none blocked. A child still
    running when the object goes is killed and collected.
*/
class ChildProgram
{
public:
    ChildProgram() = default;
    ~ChildProgram();

    /** Starts arguments[0] (a path, or a name searched in PATH) with the others as its arguments;
        false when it could not be started (missing, not executable). */
    bool start (const juce::StringArray& arguments);

    /** Spawns a child as start() does and leaves it to the caller; its pid, or -1 when it could not
        be started. Whoever takes it must collect its end. */
    static pid_t spawn (const juce::StringArray& arguments);

    /** Started and not ended yet. */
    bool isRunning();

    /** Ends the child at once (SIGKILL). */
    void kill() const;

    /** Waits for the child's end; its exit code, 128 + the signal that ended it, or nothing when
        it was never started. */
    std::optional<int> waitForExit();

    /** The exit code once the child has ended, as waitForExit gives it. */
    std::optional<int> getExitCode() const noexcept { return exitCode; }

private:
    void collect (int status);

    pid_t child = -1;
    std::optional<int> exitCode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChildProgram)
};

} // namespace platform
