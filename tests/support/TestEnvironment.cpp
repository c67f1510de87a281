#include "support/TestEnvironment.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <juce_events/juce_events.h>

namespace juce
{
// The Linux message loop's single step; public in the library, though not in a header.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace test_support
{

namespace
{
juce::File& homeFolder()
{
    static juce::File folder;
    return folder;
}
} // namespace

void useTemporaryHome()
{
    char pattern[] = "/tmp/kovra-test-home-XXXXXX";
    if (auto* made = ::mkdtemp (pattern))
    {
        homeFolder() = juce::File (made);
        ::setenv ("HOME", made, 1);
        ::setenv ("XDG_CONFIG_HOME", (juce::String (made) + "/.config").toRawUTF8(), 1);
        ::setenv ("XDG_RUNTIME_DIR", made, 1);
        ::setenv ("TMPDIR", made, 1);
        // Everything in it goes, sockets a killed program left behind too (the framework's
        // recursive delete skips files that are neither regular files nor folders).
        std::atexit (
            []
            {
                std::error_code ignored;
                std::filesystem::remove_all (homeFolder().getFullPathName().toStdString(), ignored);
            });
    }
}

void installNonFatalXErrorHandler()
{
    // Loaded by name, as the framework does, so the tests need no X11 link.
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetErrorHandler> (::dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

juce::File getTemporaryHome()
{
    return homeFolder();
}

static int timeScale()
{
    static const int scale = []
    {
        const auto* text = std::getenv ("KZ_TEST_TIME_SCALE");
        return text != nullptr ? juce::jmax (1, juce::String (text).getIntValue()) : 1;
    }();

    return scale;
}

int waitLimitMs (int times)
{
    constexpr int limitMs = 60000;
    return limitMs * timeScale() * juce::jmax (1, times);
}

bool waitUntil (const std::function<bool()>& done, int limitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)limitMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return done();

        juce::Thread::sleep (10);
    }

    return true;
}

bool pumpMessagesUntil (const std::function<bool()>& done, int limitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)limitMs;

    // The clock is read only once the queue is empty: a machine that keeps this process waiting for
    // longer than the limit still sees every message that was posted before it ran out.
    while (! done())
    {
        if (juce::dispatchNextMessageOnSystemQueue (true))
            continue;

        if (juce::Time::getMillisecondCounter() >= end)
            return done();

        juce::Thread::sleep (1);
    }

    return true;
}

void pumpMessagesFor (int milliseconds)
{
    pumpMessagesUntil ([] { return false; }, milliseconds);
}

} // namespace test_support
