#include "foundation/platform/WebViewHelper.h"

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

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

/** The framework's helper hands a failed load's message on as if it were ASCII, but the toolkit's
    messages are UTF-8 and quote names with typographic quotes. Run before any handler of the view's
    "load-failed", this writes the message in ASCII (the quotes become plain ones), so it arrives
    whole. */
gboolean asciiLoadFailure (GSignalInvocationHint*, guint numValues, const GValue* values, gpointer)
{
    constexpr guint errorIndex = 3; // the view, the load event, the address, the error

    if (numValues > errorIndex && G_VALUE_HOLDS (&values[errorIndex], G_TYPE_ERROR))
    {
        if (auto* error = static_cast<GError*> (g_value_get_boxed (&values[errorIndex]));
            error != nullptr && error->message != nullptr)
        {
            auto* ascii = g_str_to_ascii (error->message, "C");
            g_free (error->message);
            error->message = ascii;
        }
    }

    return TRUE; // stays for every later failure
}

void watchLoadFailures()
{
    // Its signals are known once its class is made; the class is kept for the helper's life.
    const auto viewType = webkit_web_view_get_type();
    g_type_class_ref (viewType);

    if (const auto signal = g_signal_lookup ("load-failed", viewType); signal != 0)
        g_signal_add_emission_hook (signal, 0, asciiLoadFailure, nullptr, nullptr);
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
    watchLoadFailures();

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
