#include "views/WebBrowserReleaser.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <thread>

namespace juce
{
// The Linux message loop's single step; public in the library, though not in a header.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace custom
{

namespace
{
constexpr int checkPeriodMs = 50;

/** How long a quit waits for the views to settle before it goes on: a view whose reader is never
    found waiting (a helper that stopped answering, a wait of a kind not known here) must not keep
    the program from ending. */
constexpr juce::uint32 quitLimitMs = 5000;

/** How long shutdown waits for the closed views to settle; after a quit that gave up on them, only
    long enough to destroy the ones that settled meanwhile. */
constexpr juce::uint32 shutdownLimitMs = 5000;
constexpr juce::uint32 shutdownLimitAfterGivingUpMs = 200;

/** When a destroyed view's paused helper is resumed: the framework has told its reader to end by
    then, and waits for the helper to end on its own for more than a second. */
constexpr int resumeDelayMs = 50;

/** Views that never settled: destroying one would wait for ever. They go with the process. */
std::vector<std::shared_ptr<WebBrowserComponent::NativeWebBrowser>>& unsettledAtShutdown()
{
    static auto* kept = new std::vector<std::shared_ptr<WebBrowserComponent::NativeWebBrowser>>();
    return *kept;
}

/** Keeps a write to a helper that has gone from ending the program. The framework tells the helper
    to quit through a pipe, and writing to a pipe nobody reads raises SIGPIPE at the writing thread,
    which ends the process; held back here, the signal is taken from this thread before it goes. */
class ScopedBrokenPipeHeldBack
{
public:
    ScopedBrokenPipeHeldBack()
    {
        sigemptyset (&brokenPipe);
        sigaddset (&brokenPipe, SIGPIPE);
        ::pthread_sigmask (SIG_BLOCK, &brokenPipe, &previous);
    }

    ~ScopedBrokenPipeHeldBack()
    {
        const timespec noWait{};

        while (::sigtimedwait (&brokenPipe, nullptr, &noWait) == SIGPIPE)
        {
        }

        ::pthread_sigmask (SIG_SETMASK, &previous, nullptr);
    }

private:
    sigset_t brokenPipe{};
    sigset_t previous{};

    JUCE_DECLARE_NON_COPYABLE (ScopedBrokenPipeHeldBack)
};
} // namespace

JUCE_IMPLEMENT_SINGLETON (WebBrowserReleaser)

void WebBrowserReleaser::release (std::shared_ptr<WebBrowserComponent::NativeWebBrowser> browser)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (browser == nullptr)
        return;

    auto* releaser = getInstance();
    releaser->waiting.push_back (std::move (browser));
    releaser->destroySettled();

    if (! releaser->waiting.empty())
        releaser->startTimer (checkPeriodMs);
}

void WebBrowserReleaser::closeAllThen (std::function<void()> done)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* releaser = getInstance();

    // A second request while the first waits changes nothing: the first one's call is coming.
    if (releaser->whenAllSettled != nullptr)
        return;

    for (auto* browser : releaser->existing)
        browser->close();

    releaser->giveUpAt = juce::Time::getMillisecondCounter() + quitLimitMs;
    releaser->whenAllSettled = std::move (done);
    releaser->callBackWhenSettled();

    if (releaser->whenAllSettled != nullptr)
        releaser->startTimer (checkPeriodMs);
}

void WebBrowserReleaser::track (WebBrowserComponent::NativeWebBrowser& browser)
{
    getInstance()->existing.push_back (&browser);
}

void WebBrowserReleaser::untrack (WebBrowserComponent::NativeWebBrowser& browser)
{
    if (auto* releaser = getInstanceWithoutCreating())
        releaser->existing.erase (
            std::remove (releaser->existing.begin(), releaser->existing.end(), &browser),
            releaser->existing.end());
}

int WebBrowserReleaser::getNumWaiting()
{
    auto* releaser = getInstanceWithoutCreating();
    return releaser != nullptr ? (int)releaser->waiting.size() : 0;
}

WebBrowserReleaser::~WebBrowserReleaser()
{
    stopTimer();

    // The message loop no longer runs: run it here, so that every event on its way is handled, until
    // all views have settled.
    const auto end =
        juce::Time::getMillisecondCounter() + (gaveUp ? shutdownLimitAfterGivingUpMs : shutdownLimitMs);

    for (auto& browser : waiting)
        browser->close();

    while (! waiting.empty())
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        if (destroySettled())
            continue;

        if (juce::Time::getMillisecondCounter() >= end)
            break;

        juce::Thread::sleep (checkPeriodMs);
    }

    for (auto& browser : waiting)
        unsettledAtShutdown().push_back (std::move (browser));

    waiting.clear();
    clearSingletonInstance();
}

void WebBrowserReleaser::timerCallback()
{
    destroySettled();
    callBackWhenSettled();

    if (waiting.empty() && whenAllSettled == nullptr)
        stopTimer();
}

bool WebBrowserReleaser::allSettled()
{
    // Every view is checked, so that each one counts its checks.
    auto settled = true;

    for (auto* browser : existing)
        settled = browser->isSettled() && settled;

    return settled;
}

void WebBrowserReleaser::callBackWhenSettled()
{
    if (whenAllSettled == nullptr)
        return;

    if (! allSettled())
    {
        if (juce::Time::getMillisecondCounter() < giveUpAt)
            return;

        gaveUp = true;
    }

    auto done = std::move (whenAllSettled);
    whenAllSettled = nullptr;
    done();
}

bool WebBrowserReleaser::destroySettled()
{
    // One at a time: destroying a view takes a while, and the others' events must not queue up meanwhile.
    const auto settled = std::find_if (waiting.begin(), waiting.end(),
                                       [] (const auto& browser) { return browser->isSettled(); });

    if (settled == waiting.end())
        return false;

    auto browser = std::move (*settled);
    waiting.erase (settled);
    destroy (std::move (browser));
    return true;
}

void WebBrowserReleaser::destroy (std::shared_ptr<WebBrowserComponent::NativeWebBrowser> browser)
{
    const auto engine = browser->getEngineProcess();
    std::thread resumer (
        [engine]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (resumeDelayMs));
            engine.resume();
        });

    {
        const ScopedBrokenPipeHeldBack helperMayHaveGone;
        browser.reset();
    }

    resumer.join();
}

} // namespace custom
