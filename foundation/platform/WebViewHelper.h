#pragma once

namespace platform
{

/** This program started again by the framework as its web view's helper.

    The framework ends a helper by asking it to quit; one that has not ended 1.5 s later gets
    SIGTERM, and the framework then waits until the helper exits normally, for ever: a helper that
    the signal killed never does, and the program hangs in the web view's destructor. A machine
    that is very busy, or a helper built with the leak checker, takes that long to end. So here
    SIGTERM ends the helper normally, at once.
*/
class WebViewHelper
{
public:
    /** The argument with which the framework starts a program as its web view's helper. */
    static constexpr const char* argument = "--juce-gtkwebkitfork-child";

    static bool isHelperCommandLine (int argc, const char* const* argv);

    /** Ends this process with the program that started it, and makes SIGTERM end it normally.
        Call first thing in a helper. */
    static void prepare();
};

} // namespace platform
