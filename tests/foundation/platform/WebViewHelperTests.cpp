#include <gtest/gtest.h>

#include "foundation/platform/WebViewHelper.h"

#include <array>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

/** A helper started as the framework starts one, with pipes of the test's own. */
class StartedHelper
{
public:
    explicit StartedHelper (const std::string& executable)
    {
        if (::pipe (commands.data()) != 0 || ::pipe (replies.data()) != 0)
            return;

        const auto in = std::to_string (commands[0]);
        const auto out = std::to_string (replies[1]);
        std::vector<std::string> texts{executable, platform::WebViewHelper::argument, in, out};
        std::vector<char*> argv;

        for (auto& text : texts)
            argv.push_back (text.data());

        argv.push_back (nullptr);
        started = ::posix_spawn (&pid, executable.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
    }

    ~StartedHelper()
    {
        if (started && ! ended)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }

        for (const auto end : {commands[0], commands[1], replies[0], replies[1]})
            if (end >= 0)
                ::close (end);
    }

    /** True once the helper has told the program its window: its toolkit and web view are up. */
    bool reportsItsWindow (int timeoutMs)
    {
        pollfd reply{replies[0], POLLIN, 0};
        return ::poll (&reply, 1, timeoutMs) == 1 && (reply.revents & POLLIN) != 0;
    }

    /** How the helper ended after SIGTERM. */
    int terminate()
    {
        ::kill (pid, SIGTERM);
        int status = 0;
        ended = ::waitpid (pid, &status, 0) == pid;
        return status;
    }

    bool started = false;

private:
    std::array<int, 2> commands{-1, -1};
    std::array<int, 2> replies{-1, -1};
    pid_t pid = 0;
    bool ended = false;
};

std::string thisExecutable()
{
    std::array<char, 4096> path{};
    const auto length = ::readlink ("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string (path.data(), (size_t)length) : std::string();
}

// The framework waits for ever for a helper that SIGTERM killed: the program would hang in the web
// view's destructor. The program and the test executable both start their helpers this way.
TEST (WebViewHelper, SigtermEndsAHelperNormally)
{
    for (const auto& executable : {std::string (KZ_APP_BINARY), thisExecutable()})
    {
        SCOPED_TRACE (executable);
        StartedHelper helper (executable);
        ASSERT_TRUE (helper.started);
        ASSERT_TRUE (helper.reportsItsWindow (60000));

        const auto status = helper.terminate();
        EXPECT_TRUE (WIFEXITED (status)) << "killed by signal " << WTERMSIG (status);
        EXPECT_EQ (WEXITSTATUS (status), 0);
    }
}

} // namespace
