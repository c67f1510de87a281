#include "foundation/platform/ProcFile.h"
#include "support/TestEnvironment.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

    // Files opened while the process and the thread ran, read after they ended: a read that fails
    // there ("No such process") made the stream readers throw.
    std::vector<int> opened;

    for (const auto* name : {"/stat", "/cmdline", "/environ"})
        opened.push_back (::open ((folder + name).c_str(), O_RDONLY | O_CLOEXEC));

    std::string thread;
    std::thread (
        [&]
        {
            thread = "/proc/self/task/" + std::to_string (::gettid());
            opened.push_back (::open ((thread + "/comm").c_str(), O_RDONLY | O_CLOEXEC));
        })
        .join();

    ::kill (process, SIGKILL);
    ::waitpid (process, nullptr, 0);

    for (const auto file : opened)
    {
        ASSERT_GE (file, 0);
        EXPECT_NO_THROW (EXPECT_TRUE (platform::readProcFile (file).empty()));
        ::close (file);
    }

    for (const auto& path :
         {folder + "/stat", folder + "/cmdline", thread + "/comm", std::string ("/proc/none")})
    {
        SCOPED_TRACE (path);
        EXPECT_NO_THROW (EXPECT_TRUE (platform::readProcFile (path).empty()));
    }

    // While the process runs, such a file reads whole.
    const auto file = ::open ("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    ASSERT_GE (file, 0);
    EXPECT_FALSE (platform::readProcFile (file).empty());
    ::close (file);
}
