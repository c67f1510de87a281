#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <thread>
#include <unistd.h>

// The framework's ChildProcess reads a program's output through a stream on its pipe and, when it ends,
// closes the stream and then the pipe's number again. Between the two closes another thread may be given
// that number for a file of its own, which the second close then closes under it: here a thread that keeps
// opening a file and checking that it is still open while programs are started and read one after another.
TEST (ChildProcessOutput, ReadingAProgramsOutputNeverClosesAnotherThreadsFile)
{
    std::atomic<bool> stop{false};
    std::atomic<int> lost{0};

    std::thread other (
        [&]
        {
            while (! stop)
            {
                const auto file = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);

                if (file < 0)
                    continue;

                for (int check = 0; check < 50; ++check)
                    if (::fcntl (file, F_GETFD) < 0)
                        ++lost;

                ::close (file);
            }
        });

    for (int run = 0; run < 60 && lost == 0; ++run)
    {
        juce::ChildProcess program;
        ASSERT_TRUE (program.start ("echo output", juce::ChildProcess::wantStdOut));
        EXPECT_EQ (program.readAllProcessOutput().trim(), "output");
    }

    stop = true;
    other.join();
    EXPECT_EQ (lost.load(), 0) << "a file of another thread was closed under it";
}
