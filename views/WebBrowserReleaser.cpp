#include "views/WebBrowserReleaser.h"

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

/** How long shutdown waits for the closed views to settle. */
constexpr juce::uint32 shutdownLimitMs = 3000;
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

    // The message loop no longer runs: run it here, so that a view is judged by every event that was
    // on its way, until all views have settled.
    const auto end = juce::Time::getMillisecondCounter() + shutdownLimitMs;

    while (! waiting.empty() && juce::Time::getMillisecondCounter() < end)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        destroySettled();

        if (! waiting.empty())
            juce::Thread::sleep (5);
    }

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

bool WebBrowserReleaser::allSettled() const
{
    const auto now = juce::Time::getMillisecondCounter();
    return std::all_of (existing.begin(), existing.end(),
                        [now] (const auto* browser) { return browser->isSettled (now); });
}

void WebBrowserReleaser::callBackWhenSettled()
{
    if (whenAllSettled == nullptr || ! allSettled())
        return;

    auto done = std::move (whenAllSettled);
    whenAllSettled = nullptr;
    done();
}

void WebBrowserReleaser::destroySettled()
{
    const auto now = juce::Time::getMillisecondCounter();

    // One at a time: destroying a view takes a while, and the others' events must not queue up meanwhile.
    const auto settled = std::find_if (waiting.begin(), waiting.end(),
                                       [now] (const auto& browser) { return browser->isSettled (now); });

    if (settled != waiting.end())
    {
        auto browser = std::move (*settled);
        waiting.erase (settled);
        browser.reset();
    }
}

} // namespace custom
