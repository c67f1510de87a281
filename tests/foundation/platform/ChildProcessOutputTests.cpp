#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <optional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" FILE* kz_framework_fdopen (int descriptor, const char* mode);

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

// Only the framework's stream goes through the program's own call: every other fdopen() of the program and
// the libraries it links (the test framework's among them) opens the descriptor it was given.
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

namespace
{
/** Takes every descriptor left, and gives them back when it goes. */
struct AllDescriptorsTaken
{
    AllDescriptorsTaken()
    {
        for (auto file = ::open ("/dev/null", O_RDONLY | O_CLOEXEC); file >= 0;
             file = ::open ("/dev/null", O_RDONLY | O_CLOEXEC))
            fillers.push_back (file);
    }

    ~AllDescriptorsTaken()
    {
        for (const auto file : fillers)
            ::close (file);
    }

    std::vector<int> fillers;
};
} // namespace

// The framework closes the stream and then the pipe: the stream it is given must leave the pipe to that
// second close, with descriptors to spare or none, or the second close ends a number given out between.
TEST (ChildProcessOutput, TheFrameworksStreamNeverClosesThePipe)
{
    rlimit limit{};
    ASSERT_EQ (::getrlimit (RLIMIT_NOFILE, &limit), 0);
    const auto original = limit;
    limit.rlim_cur = juce::jmin<rlim_t> (limit.rlim_max, 512);
    ASSERT_EQ (::setrlimit (RLIMIT_NOFILE, &limit), 0);

    for (const auto noneLeft : {false, true})
    {
        SCOPED_TRACE (noneLeft ? "no descriptor left" : "descriptors to spare");
        int ends[2] = {-1, -1};
        ASSERT_EQ (::pipe (ends), 0);
        ASSERT_EQ (::write (ends[1], "output", 6), 6);
        ::close (ends[1]);

        char text[16] = {};
        {
            std::optional<AllDescriptorsTaken> taken;

            if (noneLeft)
                taken.emplace();

            auto* stream = kz_framework_fdopen (ends[0], "r");
            ASSERT_NE (stream, nullptr);
            EXPECT_EQ (std::fread (text, 1, sizeof (text) - 1, stream), 6u);
            std::fclose (stream);
        }

        EXPECT_STREQ (text, "output");
        EXPECT_NE (::fcntl (ends[0], F_GETFD), -1) << "the stream closed the pipe";
        ::close (ends[0]);
    }

    ::setrlimit (RLIMIT_NOFILE, &original);
}

// Where every descriptor is taken, the output is still read.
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

    juce::String output;
    {
        const AllDescriptorsTaken taken;
        output = program.readAllProcessOutput();
    }

    ::setrlimit (RLIMIT_NOFILE, &original);
    EXPECT_EQ (output.trim(), "output");
}
