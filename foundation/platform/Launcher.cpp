#include "foundation/platform/Launcher.h"
#include "foundation/platform/ChildProgram.h"

#include <cerrno>
#include <mutex>
#include <sys/wait.h>
#include <system_error>
#include <thread>

namespace platform
{

namespace
{
std::mutex launcherLock;
std::unique_ptr<Launcher> current;
const char* const openerProgram = "xdg-open";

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

    const auto child = ChildProgram::spawn ({openerProgram, address});

    if (child < 0)
        return false;

    reapWhenItEnds (child);
    return true;
}

} // namespace platform
