#include "foundation/platform/WebViewHelper.h"

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

namespace juce
{
// The helper's own entry, in the framework's web view; public in the library, though not in a header.
int juce_gtkWebkitMain (int argc, const char* argv[]);
} // namespace juce

namespace platform
{

namespace
{
volatile std::sig_atomic_t helperProcess = 0;

void exitOnTerminate (int)
{
    ::_exit (0);
}
} // namespace

bool WebViewHelper::isHelperStart (int argc, char** argv)
{
    return argc >= 2 && std::strcmp (argv[1], argument) == 0;
}

bool WebViewHelper::isHelper() noexcept
{
    return helperProcess != 0;
}

void WebViewHelper::run (int argc, char** argv)
{
    helperProcess = 1;

    // Left behind by a program that was killed, the helper would read its closed pipe at full speed.
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);

    if (::getppid() == 1)
        ::_exit (0);

    std::signal (SIGTERM, exitOnTerminate);

    // The desktop toolkit keeps what it allocates until the end; nothing is gained by running exit
    // handlers (the leak checker among them) in a process that only ever ran the engine.
    ::_exit (juce::juce_gtkWebkitMain (argc, const_cast<const char**> (argv)));
}

} // namespace platform

// The leak checker's own switch, asked at the end of a sanitized build's process: the helper is left
// out, however it ends.
extern "C" int __lsan_is_turned_off()
{
    return platform::WebViewHelper::isHelper() ? 1 : 0;
}
