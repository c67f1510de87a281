#include "foundation/platform/WebViewHelper.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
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

/** Where the helper tells the program about links the user clicked; -1 for nowhere. */
int userLinkChannel = -1;

/** Run before any handler of the view's "decide-policy": a navigation that the engine reports as a link
    clicked by the user with the primary button is told to the program, which otherwise cannot tell it
    from one a page's script starts. Written before the framework's handler asks the program. */
gboolean tellUserLinks (GSignalInvocationHint*, guint numValues, const GValue* values, gpointer)
{
    constexpr guint decisionIndex = 1, typeIndex = 2; // the view, the decision, its type
    constexpr guint primaryButton = 1;

    if (numValues <= typeIndex || userLinkChannel < 0)
        return TRUE;

    const auto type = static_cast<WebKitPolicyDecisionType> (g_value_get_enum (&values[typeIndex]));

    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return TRUE;

    auto* decision = WEBKIT_NAVIGATION_POLICY_DECISION (g_value_get_object (&values[decisionIndex]));
    auto* action = webkit_navigation_policy_decision_get_navigation_action (decision);

    if (action == nullptr || ! webkit_navigation_action_is_user_gesture (action) ||
        webkit_navigation_action_get_navigation_type (action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
        webkit_navigation_action_get_mouse_button (action) != primaryButton)
        return TRUE;

    if (const auto* address = webkit_uri_request_get_uri (webkit_navigation_action_get_request (action)))
    {
        // One write a line, well below the pipe's atomic size; a full channel drops the line.
        std::string line (address);
        line += '\n';

        if (line.size() <= PIPE_BUF)
        {
            [[maybe_unused]] const auto written = ::write (userLinkChannel, line.data(), line.size());
        }
    }

    return TRUE;
}

/** Takes the place of the engine's own handling of a context menu (a secondary click, the menu key):
    its menu offered to open or download a link inside an embedded page that opens links only in the
    browser, on a primary click, so embedded pages here show none, as those of desktop programs do. */
gboolean showNoContextMenu (WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
{
    return TRUE; // handled: the engine shows nothing
}

void adjustTheView()
{
    // Its signals are known once its class is made; the class is kept for the helper's life.
    const auto viewType = webkit_web_view_get_type();
    g_type_class_ref (viewType);

    g_signal_override_class_handler ("context-menu", viewType, G_CALLBACK (showNoContextMenu));

    if (const auto signal = g_signal_lookup ("load-failed", viewType); signal != 0)
        g_signal_add_emission_hook (signal, 0, asciiLoadFailure, nullptr, nullptr);

    if (const auto* channel = std::getenv (WebViewHelper::userLinksVariable))
    {
        userLinkChannel = std::atoi (channel);
        ::unsetenv (WebViewHelper::userLinksVariable);

        if (const auto signal = g_signal_lookup ("decide-policy", viewType);
            signal != 0 && userLinkChannel > 2)
            g_signal_add_emission_hook (signal, 0, tellUserLinks, nullptr, nullptr);
    }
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
    adjustTheView();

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
