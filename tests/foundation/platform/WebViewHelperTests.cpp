#include "foundation/platform/ProcFile.h"
#include "foundation/platform/WebViewHelper.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** Set while a helper starts, this test executable started as the helper never answers (TestMain). */
const char* const silentHelperVariable = "KZ_TEST_SILENT_HELPER";

/** Whether the process holds either end of the pipe. */
bool holdsAnEndOf (pid_t process, const int ends[2])
{
    struct stat pipe
    {
    };

    if (::fstat (ends[0], &pipe) != 0)
        return false;

    for (const auto& entry : juce::RangedDirectoryIterator (
             juce::File ("/proc/" + juce::String (process) + "/fd"), false, "*", juce::File::findFiles))
    {
        struct stat held
        {
        };

        if (::stat (entry.getFile().getFullPathName().toRawUTF8(), &held) == 0 &&
            held.st_dev == pipe.st_dev && held.st_ino == pipe.st_ino)
            return true;
    }

    return false;
}

/** This test executable started as the web view's helper, on two pipes as the framework gives it. */
class StartedHelper
{
public:
    StartedHelper()
    {
        if (::pipe (commands) != 0 || ::pipe (events) != 0)
            return;

        const auto self =
            juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        const auto readFrom = juce::String (commands[0]);
        const auto writeTo = juce::String (events[1]);
        const char* argv[] = {self.toRawUTF8(), platform::WebViewHelper::argument, readFrom.toRawUTF8(),
                              writeTo.toRawUTF8(), nullptr};
        started = ::posix_spawn (&pid, argv[0], nullptr, nullptr, const_cast<char**> (argv), environ) == 0;
        ::close (commands[0]);
        ::close (events[1]);
    }

    ~StartedHelper()
    {
        if (started && ! ended)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }

        ::close (commands[1]);
        ::close (events[0]);
    }

    /** The helper has made its window and sent its handle: its engine runs. */
    bool waitUntilRunning() const
    {
        pollfd descriptor{events[0], POLLIN, 0};

        if (::poll (&descriptor, 1, test_support::waitLimitMs()) != 1)
            return false;

        unsigned long window = 0;
        return ::read (events[0], &window, sizeof (window)) == (ssize_t)sizeof (window) && window != 0;
    }

    /** The raw wait status once the helper has ended, waiting at most the time given. */
    std::optional<int> waitForEnd (int timeoutMs)
    {
        for (auto waited = 0; waited < timeoutMs; waited += 20)
        {
            int status = 0;

            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                ended = true;
                return status;
            }

            juce::Thread::sleep (20);
        }

        return std::nullopt;
    }

    int commands[2] = {-1, -1};
    int events[2] = {-1, -1};
    pid_t pid = 0;
    bool started = false;
    bool ended = false;
};
} // namespace

// The framework sends SIGTERM to a helper that is slow to quit and then waits until the helper has
// exited; a helper ended by the signal made that wait, and the program's quit, go on for ever.
TEST (WebViewHelper, AnswersSigtermWithAnOrdinaryExit)
{
    StartedHelper helper;
    ASSERT_TRUE (helper.started);
    ASSERT_TRUE (helper.waitUntilRunning()) << "the helper never sent its window";

    ::kill (helper.pid, SIGTERM);
    const auto status = helper.waitForEnd (test_support::waitLimitMs());

    ASSERT_TRUE (status.has_value());
    EXPECT_TRUE (WIFEXITED (*status)) << "ended by signal " << WTERMSIG (*status);
    EXPECT_EQ (WEXITSTATUS (*status), 0);
}

// Making a web view blocks its thread until the helper sends its window. Under a start limit that wait
// ends at a quit or at the limit, and the helper that never answered (here a silent and stopped one,
// which the framework's clean-up would wait for for ever) is killed; an answer is read as ever. Only
// that helper is ended: a program another thread started meanwhile holds no end of the helper's pipes
// and runs on. The framework's clean-up reaps the helper and finds it ended as any helper ends, so it
// never signals its number again (which may by then be another program's).
TEST (WebViewHelper, AStartWaitEndsAtAQuitOrItsLimitAndEndsOnlyTheSilentHelper)
{
    struct Case
    {
        const char* what;
        bool quitAsked;
        bool answered;
        int limitMs;
    };

    // The quit's limit is beyond the test's own wait: only the quit can end that read in time.
    for (const auto& c : {Case{"a quit", true, false, 2 * test_support::waitLimitMs()},
                          Case{"the limit", false, false, 100}, Case{"an answer", true, true, 100}})
    {
        SCOPED_TRACE (c.what);
        int events[2] = {-1, -1};
        int commands[2] = {-1, -1};
        int quit[2] = {-1, -1};
        ASSERT_EQ (::pipe2 (quit, O_NONBLOCK), 0);

        pid_t helper = 0, other = 0;
        unsigned long window = 0;
        ssize_t got = 0;
        juce::uint32 began = 0;
        {
            const platform::WebViewHelper::ScopedStartLimit limit (quit[0], c.limitMs);

            // As the framework starts its helper: two pipes, then a fork.
            ASSERT_EQ (::pipe (events), 0);
            ASSERT_EQ (::pipe (commands), 0);
            ::setenv (silentHelperVariable, "1", 1);
            helper = ::fork();
            ::unsetenv (silentHelperVariable);

            if (helper == 0)
                ::_exit (3);

            ASSERT_GT (helper, 0);
            ::kill (helper, SIGSTOP);

            // Another thread's program, started while the pipes are open.
            const char* argv[] = {"sleep", "600", nullptr};
            ASSERT_EQ (::posix_spawnp (&other, argv[0], nullptr, nullptr, const_cast<char**> (argv), environ),
                       0);
            EXPECT_FALSE (holdsAnEndOf (other, events)) << "the helper's pipe leaked into another program";

            const unsigned long sent = 42;

            if (c.answered)
            {
                ASSERT_EQ (::write (events[1], &sent, sizeof (sent)), (ssize_t)sizeof (sent));
            }

            if (c.quitAsked)
            {
                ASSERT_EQ (::write (quit[1], "q", 1), 1);
            }

            ::close (events[1]);
            ::close (commands[0]);
            began = juce::Time::getMillisecondCounter();
            got = ::read (events[0], &window, sizeof (window));

            if (c.answered)
            {
                EXPECT_EQ (got, (ssize_t)sizeof (window));
                EXPECT_EQ (window, sent);
            }
        }

        EXPECT_LT (juce::Time::getMillisecondCounter() - began, (juce::uint32)test_support::waitLimitMs());

        if (c.answered)
        {
            ::kill (helper, SIGKILL);
        }
        else
        {
            EXPECT_EQ (got, -1);
        }

        // The framework's clean-up: a helper that has ended is reaped as an ordinary exit.
        int status = -1;
        EXPECT_TRUE (
            test_support::waitUntil ([&] { return ::waitpid (helper, &status, WNOHANG) == helper; }));

        if (c.answered)
        {
            EXPECT_TRUE (WIFSIGNALED (status)) << "a helper the test killed itself is reported as it ended";
        }
        else
        {
            EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "status " << status;
        }

        EXPECT_EQ (::waitpid (other, nullptr, WNOHANG), 0) << "another program was ended";
        ::kill (other, SIGKILL);
        ::waitpid (other, nullptr, 0);

        // The quit is left for the message loop to handle.
        char left = 0;
        EXPECT_EQ (::read (quit[0], &left, 1), c.quitAsked ? 1 : -1);

        for (auto descriptor : {events[0], commands[1], quit[0], quit[1]})
            ::close (descriptor);
    }
}

// The framework makes the helper's two pipes and forks; its child then builds the helper's arguments,
// which allocates, and a lock another thread held at the fork hangs it for ever. While a web view is
// made, that fork starts this program as the helper on those pipes, with nothing run in between.
TEST (WebViewHelper, AViewsHelperIsStartedAsAProgramNotForked)
{
    int events[2] = {-1, -1};
    int commands[2] = {-1, -1};
    pid_t helper = 0;
    {
        const platform::WebViewHelper::ScopedStartLimit limit (-1);
        ASSERT_EQ (::pipe (events), 0);
        ASSERT_EQ (::pipe (commands), 0);
        helper = ::fork();

        if (helper == 0)
            ::_exit (3); // a child of the fork runs on here, which is the fault
    }
    ::close (events[1]);
    ::close (commands[0]);
    ASSERT_GT (helper, 0);

    // Between the start and the helper's arguments being set up, its arguments read empty.
    const auto expected = std::string (platform::WebViewHelper::argument) + " " +
                          std::to_string (commands[0]) + " " + std::to_string (events[1]);
    std::string arguments;
    EXPECT_TRUE (test_support::waitUntil (
        [&]
        {
            arguments = platform::readProcFile ("/proc/" + std::to_string (helper) + "/cmdline");
            std::replace (arguments.begin(), arguments.end(), '\0', ' ');
            return arguments.find (expected) != std::string::npos;
        }))
        << arguments;

    // It answers as a helper does: with its window.
    pollfd answer{events[0], POLLIN, 0};
    unsigned long window = 0;
    ASSERT_EQ (::poll (&answer, 1, test_support::waitLimitMs()), 1);
    EXPECT_EQ (::read (events[0], &window, sizeof (window)), (ssize_t)sizeof (window));
    EXPECT_NE (window, 0ul);

    ::kill (helper, SIGKILL);
    ::waitpid (helper, nullptr, 0);
    ::close (events[0]);
    ::close (commands[1]);
}

namespace
{
juce::StringArray& unexpectedCalls()
{
    static juce::StringArray calls;
    return calls;
}

void recordUnexpectedCall (const char* what)
{
    unexpectedCalls().add (what);
}

/** What the spawned helper's environment holds for the variable, entry by entry. */
juce::StringArray environmentEntriesOf (pid_t process, const juce::String& variable)
{
    const auto all = platform::readProcFile ("/proc/" + std::to_string (process) + "/environ");
    juce::StringArray entries;

    for (size_t start = 0; start < all.size();)
    {
        const auto end = std::min (all.find ('\0', start), all.size());
        const juce::String entry (all.substr (start, end - start));

        if (entry.startsWith (variable + "="))
            entries.add (entry);

        start = end + 1;
    }

    return entries;
}
} // namespace

// A helper the start limit kills may have ended on its own just before the kill. Its reap then reports an
// ordinary exit, and its number is forgotten as at any reap: kept, it would make a later child given the
// same number look as if it had exited cleanly when a signal ended it. Numbers kept for ever would also
// fill the table of killed helpers, which says so in the error log.
TEST (WebViewHelper, AKilledHelperThatHadEndedOnItsOwnIsForgottenAtItsReap)
{
    platform::WebViewHelper::reportUnexpectedCallsTo (recordUnexpectedCall);

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE (round);
        int events[2] = {-1, -1};
        int commands[2] = {-1, -1};
        pid_t helper = 0;
        {
            const platform::WebViewHelper::ScopedStartLimit limit (-1, 20);
            ASSERT_EQ (::pipe (events), 0);
            ASSERT_EQ (::pipe (commands), 0);
            ::setenv (silentHelperVariable, "exit", 1);
            helper = ::fork();
            ::unsetenv (silentHelperVariable);

            if (helper == 0)
                ::_exit (3);

            ASSERT_GT (helper, 0);

            // Ended, not yet reaped; the write end the test keeps makes the wait last until the limit.
            siginfo_t ended{};
            ASSERT_EQ (::waitid (P_PID, (id_t)helper, &ended, WEXITED | WNOWAIT), 0);
            ::close (commands[0]);

            unsigned long window = 0;
            EXPECT_EQ (::read (events[0], &window, sizeof (window)), -1);
        }

        EXPECT_EQ (platform::WebViewHelper::countKilledHelpersNotReaped(), 1) << "the killed helper is kept";

        int status = -1;
        ASSERT_EQ (::waitpid (helper, &status, 0), helper);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "status " << status;
        EXPECT_EQ (platform::WebViewHelper::countKilledHelpersNotReaped(), 0) << "and forgotten at its reap";

        for (auto descriptor : {events[0], events[1], commands[1]})
            ::close (descriptor);
    }

    EXPECT_TRUE (unexpectedCalls().isEmpty()) << unexpectedCalls().joinIntoString ("\n");
    platform::WebViewHelper::reportUnexpectedCallsTo (nullptr);
}

// The program tells its helper the descriptor of the links channel in an environment variable. One the
// program inherited (a helper's environment passed on, a user's shell) came first and won.
TEST (WebViewHelper, TheHelperGetsTheChannelThisProgramMadeNotAnInheritedOne)
{
    const juce::String variable (platform::WebViewHelper::userLinksVariable);
    ::setenv (platform::WebViewHelper::userLinksVariable, "99", 1);

    int events[2] = {-1, -1};
    int commands[2] = {-1, -1};
    pid_t helper = 0;
    int channel = -1;
    {
        const platform::WebViewHelper::ScopedStartLimit limit (-1);
        ASSERT_EQ (::pipe (events), 0);
        ASSERT_EQ (::pipe (commands), 0);
        ::setenv (silentHelperVariable, "1", 1);
        helper = ::fork();
        ::unsetenv (silentHelperVariable);

        if (helper == 0)
            ::_exit (3);

        channel = platform::WebViewHelper::takeUserLinkChannel();
    }

    ::unsetenv (platform::WebViewHelper::userLinksVariable);
    ASSERT_GT (helper, 0);

    // Read once the helper runs as itself: until then it shows this process's environment.
    juce::StringArray entries;
    EXPECT_TRUE (test_support::waitUntil (
        [&]
        {
            entries = environmentEntriesOf (helper, variable);
            return ! entries.isEmpty() && ! entries.contains (variable + "=99");
        }))
        << entries.joinIntoString (" ");
    EXPECT_EQ (entries.size(), 1) << entries.joinIntoString (" ");
    ASSERT_GE (channel, 0);
    const int channelEnds[2] = {channel, -1};
    EXPECT_TRUE (holdsAnEndOf (helper, channelEnds)) << "the helper holds the channel's other end";

    ::kill (helper, SIGKILL);
    ::waitpid (helper, nullptr, 0);

    for (auto descriptor : {events[0], events[1], commands[0], commands[1], channel})
        ::close (descriptor);
}

// The handling of the framework's calls follows the order its source makes them in. A call out of that
// order is left as the framework made it and told once.
TEST (WebViewHelper, ACallOutOfTheFrameworksOrderIsToldOnce)
{
    unexpectedCalls().clear();
    platform::WebViewHelper::reportUnexpectedCallsTo (recordUnexpectedCall);
    std::vector<int> descriptors;
    {
        const platform::WebViewHelper::ScopedStartLimit limit (-1);

        for (int i = 0; i < 4; ++i)
        {
            int ends[2] = {-1, -1};
            ASSERT_EQ (::pipe (ends), 0);
            descriptors.insert (descriptors.end(), {ends[0], ends[1]});
        }
    }

    EXPECT_EQ (unexpectedCalls().size(), 1) << unexpectedCalls().joinIntoString ("\n");
    platform::WebViewHelper::reportUnexpectedCallsTo (nullptr);

    for (auto descriptor : descriptors)
        ::close (descriptor);
}

// A fork after the helper's, while the web view is being made, is the caller's own: it starts no second
// helper and is told once.
TEST (WebViewHelper, AForkAfterTheHelpersIsLeftToTheCallerAndTold)
{
    unexpectedCalls().clear();
    platform::WebViewHelper::reportUnexpectedCallsTo (recordUnexpectedCall);
    std::vector<int> descriptors;
    std::vector<pid_t> children;
    {
        const platform::WebViewHelper::ScopedStartLimit limit (-1);

        for (int i = 0; i < 2; ++i)
        {
            int ends[2] = {-1, -1};
            ASSERT_EQ (::pipe (ends), 0);
            descriptors.insert (descriptors.end(), {ends[0], ends[1]});
        }

        // The first is the helper (one that ends at once), the second a plain child.
        ::setenv (silentHelperVariable, "exit", 1);

        for (int i = 0; i < 2; ++i)
        {
            const auto child = ::fork();

            if (child == 0)
                ::_exit (0);

            children.push_back (child);
        }

        ::unsetenv (silentHelperVariable);
    }

    ASSERT_EQ (children.size(), 2u);

    for (const auto child : children)
    {
        ASSERT_GT (child, 0);
        int status = -1;
        EXPECT_EQ (::waitpid (child, &status, 0), child);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    }

    EXPECT_EQ (unexpectedCalls().size(), 1) << unexpectedCalls().joinIntoString ("\n");
    EXPECT_TRUE (unexpectedCalls()[0].contains ("after its helper")) << unexpectedCalls()[0];
    platform::WebViewHelper::reportUnexpectedCallsTo (nullptr);

    for (auto descriptor : descriptors)
        ::close (descriptor);
}
