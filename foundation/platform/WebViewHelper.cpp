#include "foundation/platform/WebViewHelper.h"

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform
{

namespace
{
void endNormally (int)
{
    ::_exit (0);
}
} // namespace

bool WebViewHelper::isHelperCommandLine (int argc, const char* const* argv)
{
    return argc >= 2 && std::strcmp (argv[1], argument) == 0;
}

void WebViewHelper::prepare()
{
    // Left behind by a program that was killed, the helper would read its closed pipe for ever.
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);

    struct sigaction action
    {
    };
    action.sa_handler = endNormally;
    sigemptyset (&action.sa_mask);
    ::sigaction (SIGTERM, &action, nullptr);
}

} // namespace platform
