#include "views/WebEngineProcess.h"

#include "foundation/platform/ProcFile.h"
#include "foundation/platform/WebViewHelper.h"

#include <algorithm>
#include <csignal>
#include <juce_core/juce_core.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace custom
{

namespace
{
using platform::WebViewHelper;

/** The system calls in which the reader waits for the helper (poll, where the system has it, and
    ppoll), and the one that carries on a poll after the process was stopped and continued (by a
    debugger, a job control signal or a suspend of the system): the reader's only other wait, for the
    message thread, restarts as itself. The system's own numbers, so they are right on every
    architecture it builds for. */
#if ! defined(SYS_ppoll) || ! defined(SYS_restart_syscall)
#error "the numbers of ppoll and restart_syscall are not known on this system"
#endif
#ifdef SYS_poll
constexpr int pollCall = SYS_poll;
#else
constexpr int pollCall = -1; // only ppoll here
#endif
constexpr int ppollCall = SYS_ppoll;
constexpr int restartCall = SYS_restart_syscall;

/** A file of /proc, zero bytes made blanks; empty for a process or thread that has gone. */
std::string readProcFile (const std::string& path)
{
    auto text = platform::readProcFile (path);
    std::replace (text.begin(), text.end(), '\0', ' ');
    return text;
}

std::vector<int> numberedEntries (const juce::File& folder)
{
    std::vector<int> numbers;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
        if (const auto name = entry.getFile().getFileName(); name.containsOnly ("0123456789"))
            numbers.push_back (name.getIntValue());

    return numbers;
}

/** The parent's pid in a /proc stat text: it follows the command name, which may hold blanks. */
int parentOf (const std::string& stat)
{
    const auto fields = juce::StringArray::fromTokens (
        juce::String (stat).fromLastOccurrenceOf (")", false, false).trim(), false);
    return fields.size() > 1 ? fields[1].getIntValue() : -1;
}

std::vector<int> helpersOfThisProcess()
{
    std::vector<int> helpers;
    const auto self = (int)::getpid();

    for (const auto pid : numberedEntries (juce::File ("/proc")))
    {
        const auto folder = "/proc/" + std::to_string (pid);

        if (parentOf (readProcFile (folder + "/stat")) == self &&
            readProcFile (folder + "/cmdline").find (WebViewHelper::argument) != std::string::npos)
            helpers.push_back (pid);
    }

    return helpers;
}

std::vector<int> threadsOfThisProcess()
{
    return numberedEntries (juce::File ("/proc/self/task"));
}

template <typename T>
std::vector<T> without (const std::vector<T>& all, const std::vector<T>& known)
{
    std::vector<T> rest;

    for (const auto& item : all)
        if (std::find (known.begin(), known.end(), item) == known.end())
            rest.push_back (item);

    return rest;
}
} // namespace

WebEngineProcess::Snapshot WebEngineProcess::takeSnapshot()
{
    return {helpersOfThisProcess(), threadsOfThisProcess()};
}

WebEngineProcess WebEngineProcess::findSince (const Snapshot& before)
{
    WebEngineProcess engine;
    const auto helpers = without (helpersOfThisProcess(), before.helpers);
    engine.helperPid = helpers.empty() ? -1 : helpers.front();
    engine.newThreads = without (threadsOfThisProcess(), before.threads);
    return engine;
}

void WebEngineProcess::pause() const
{
    if (helperPid > 0)
        ::kill (helperPid, SIGSTOP);
}

void WebEngineProcess::resume() const
{
    if (helperPid > 0)
        ::kill (helperPid, SIGCONT);
}

bool WebEngineProcess::isReaderWaitingForTheHelper() const
{
    // The reader names itself once it runs, so it is told apart from the other new threads here.
    for (const auto tid : newThreads)
    {
        const auto task = "/proc/self/task/" + std::to_string (tid);
        const auto name = juce::String (readProcFile (task + "/comm")).trim();

        if (name != WebViewHelper::readerThreadName)
            continue;

        const auto call =
            juce::String (readProcFile (task + "/syscall")).upToFirstOccurrenceOf (" ", false, false);
        const auto number = call.getIntValue();
        return call.containsOnly ("0123456789") && call.isNotEmpty() &&
               (number == pollCall || number == ppollCall || number == restartCall);
    }

    // No helper, no reader; a reader not found (not named yet, or gone) is not trusted to be idle.
    return helperPid <= 0;
}

} // namespace custom
