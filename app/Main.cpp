#include "app/kovra4protoApplication.h"

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

namespace
{
/** The argument with which the framework starts this program again as the web view's helper. */
const char* const webViewHelperArgument = "--juce-gtkwebkitfork-child";

juce::JUCEApplicationBase* createApplication()
{
    return new kovra4protoApplication();
}
} // namespace

// The framework's own entry (it also runs the web view's helper before any application object
// exists), with one addition: the helper ends with the program that started it. Left behind by a
// program that was killed, it would read its closed pipe at full speed for ever.
int main (int argc, char* argv[])
{
    if (argc >= 2 && std::strcmp (argv[1], webViewHelperArgument) == 0)
    {
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);

        // The program may have ended before the signal was asked for.
        if (::getppid() == 1)
            return 0;
    }

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
