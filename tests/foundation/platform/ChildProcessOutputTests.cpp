#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

    // The thread is joined however the runs end: a failed start must not leave it running.
    auto started = true;

    for (int run = 0; run < 60 && lost == 0 && started; ++run)
    {
        juce::ChildProcess program;
        started = program.start ("echo output", juce::ChildProcess::wantStdOut);

        if (started)
        {
            EXPECT_EQ (program.readAllProcessOutput().trim(), "output");
        }
    }

    stop = true;
    other.join();
    EXPECT_TRUE (started) << "a program could not be started";
    EXPECT_EQ (lost.load(), 0) << "a file of another thread was closed under it";
}

// Only the framework's stream gets a descriptor of its own: every other fdopen() of the program and the
// libraries it links (the test framework's among them) opens the descriptor it was given.
TEST (ChildProcessOutput, AnFdopenOutsideTheFrameworkOpensTheDescriptorItWasGiven)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ (::pipe (ends), 0);
    auto* stream = ::fdopen (ends[0], "r");
    ASSERT_NE (stream, nullptr);
    EXPECT_EQ (::fileno (stream), ends[0]);
    ::fclose (stream);
    ::close (ends[1]);
}

// Where no descriptor is left for the stream's own copy of the pipe, the output is still read.
TEST (ChildProcessOutput, AProgramsOutputIsReadWhenNoDescriptorIsLeft)
{
    rlimit limit{};
    ASSERT_EQ (::getrlimit (RLIMIT_NOFILE, &limit), 0);
    const auto original = limit;
    limit.rlim_cur = juce::jmin<rlim_t> (limit.rlim_max, 512);
    ASSERT_EQ (::setrlimit (RLIMIT_NOFILE, &limit), 0);

    // Read once first: the sanitizers' runtime learns the types on the way, which needs a file of its own.
    juce::ChildProcess first;
    ASSERT_TRUE (first.start ("echo output", juce::ChildProcess::wantStdOut));
    ASSERT_EQ (first.readAllProcessOutput().trim(), "output");

    juce::ChildProcess program;
    ASSERT_TRUE (program.start ("echo output", juce::ChildProcess::wantStdOut));

    // Every descriptor taken, the stream's copy of the pipe cannot be made.
    std::vector<int> fillers;

    for (auto file = ::open ("/dev/null", O_RDONLY | O_CLOEXEC); file >= 0;
         file = ::open ("/dev/null", O_RDONLY | O_CLOEXEC))
        fillers.push_back (file);

    const auto output = program.readAllProcessOutput();

    for (const auto file : fillers)
        ::close (file);

    ::setrlimit (RLIMIT_NOFILE, &original);
    EXPECT_EQ (output.trim(), "output");
}
