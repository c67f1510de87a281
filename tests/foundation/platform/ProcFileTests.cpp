#include "foundation/platform/ProcFile.h"
#include "support/TestEnvironment.h"

#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Scans of /proc meet processes and threads that end while they are read: such a file reads as empty (or
// as what was read before the end), never as an error that ends the scan.
TEST (ProcFile, AProcessOrThreadThatEndedReadsAsGone)
{
    const char* argv[] = {"sleep", "600", nullptr};
    pid_t process = 0;
    ASSERT_EQ (::posix_spawnp (&process, argv[0], nullptr, nullptr, const_cast<char**> (argv), environ), 0);
    const auto folder = "/proc/" + std::to_string (process);

    EXPECT_TRUE (test_support::waitUntil (
        [&] { return platform::readProcFile (folder + "/cmdline").find ("600") != std::string::npos; }))
        << "a running program's command line reads whole";

    ::kill (process, SIGKILL);
    ::waitpid (process, nullptr, 0);

    std::string thread;
    std::thread ([&] { thread = "/proc/self/task/" + std::to_string (::gettid()); }).join();

    for (const auto& path :
         {folder + "/stat", folder + "/cmdline", thread + "/comm", std::string ("/proc/none")})
    {
        SCOPED_TRACE (path);
        EXPECT_NO_THROW (EXPECT_TRUE (platform::readProcFile (path).empty()));
    }
}
