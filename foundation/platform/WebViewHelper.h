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

    /** The environment variable that names, in a helper, the descriptor on which it tells the program
        each address a user's click on a link asks for. */
    static constexpr const char* userLinksVariable = "KZ_WEBVIEW_USER_LINKS";

    /** The reading end of the channel on which the helper started last on this thread tells the
        addresses of links that the user clicked with the primary button, one a line; -1 when that
        helper has none. The caller owns the descriptor from then on (it does not block). */
    static int takeUserLinkChannel();

    /** How many helpers a start limit killed are still waiting to be reaped. */
    static int countKilledHelpersNotReaped() noexcept;

    /** Takes a text that says what went other than expected. Called from any thread, while the
        framework waits in the call it made: it must not call back into the web view. */
    using UnexpectedCallReporter = void (*) (const char* what);

    /** Names who hears of a call the framework's web view makes in an order the program's handling of
        its calls was not written for (its source changed): each kind is told once. */
    static void reportUnexpectedCallsTo (UnexpectedCallReporter reporter);

    /** Bounds the framework's wait for a starting helper, on the thread that makes the web view.

        Making a web view starts the helper and blocks until the helper sends its window, with no
        limit. While one of these exists, that wait ends when the quit descriptor becomes readable
        (a quit was asked for) or after the limit: the helper is killed and the framework finds a
        view without an engine, so a slow or stuck helper never keeps the program from quitting.
    */
    class ScopedStartLimit
    {
    public:
        static constexpr int defaultLimitMs = 30000;

        /** quitDescriptor: readable once a quit is asked for, or -1 for none. */
        explicit ScopedStartLimit (int quitDescriptor, int limitMs = defaultLimitMs);
        ~ScopedStartLimit();

        ScopedStartLimit (const ScopedStartLimit&) = delete;
        ScopedStartLimit& operator= (const ScopedStartLimit&) = delete;
    };

    WebViewHelper() = delete;
};

} // namespace platform
