#include "foundation/platform/Launcher.h"

#include <mutex>

namespace platform
{

namespace
{
std::mutex launcherLock;
std::unique_ptr<Launcher> current;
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

    // The child is left to run on its own: xdg-open returns once the program it
    // started has taken the address, and nothing here waits for that.
    juce::ChildProcess child;
    return child.start (juce::StringArray{"xdg-open", address}, 0);
}

} // namespace platform
