#pragma once

namespace platform
{

/** The web view's helper process.

    The framework's web view on this platform starts the program again with a
    special argument and runs the web engine in that second process. The
    program's entry hands such a start to run() before anything else.
*/
class WebViewHelper
{
public:
    /** The argument with which the framework starts the helper. */
    static constexpr const char* argument = "--juce-gtkwebkitfork-child";

    /** The name of the framework's thread that reads the helper's events, in the program. */
    static constexpr const char* readerThreadName = "Webview";

    /** This start is the web view's helper, not the program or a test run. */
    static bool isHelperStart (int argc, char** argv);

    /** Runs the helper until the web view lets it go, then ends the process.

        The helper ends with the process that started it; it ends without the
        leak checker's report and answers SIGTERM with an ordinary exit. The
        framework sends SIGTERM to a helper that is slow to quit and then waits
        until it has *exited*: one ended by the signal itself would keep that
        wait, and the program's quit, spinning for ever. */
    [[noreturn]] static void run (int argc, char** argv);

    /** Set in the helper process only. */
    static bool isHelper() noexcept;

    WebViewHelper() = delete;
};

} // namespace platform
