#pragma once

#include "views/WebBrowserComponent.h"

#include <functional>
#include <memory>
#include <vector>

namespace custom
{

/** Lets go of home page views only once nothing more can come from their engine.

    The framework's web view on this platform hands each engine event to the
    message thread and blocks its reader thread until the event has been
    handled there; its destructor waits for that reader thread. Destroyed
    while an event is on its way, it would wait for ever on the message thread
    the event needs; and once the application has asked its message loop to
    stop, events are no longer delivered at all. So a closed view is kept here
    until it has reached its empty page and stayed quiet, and is destroyed
    then, from a timer on the message thread; and the application closes
    every view and waits for them to settle before it stops its message loop
    (closeAllThen). Views not yet let go at shutdown are let go after the
    messages already on their way have been dispatched.
*/
class WebBrowserReleaser : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    /** Takes a closed view (see NativeWebBrowser::close) and destroys it once it has settled. */
    static void release (std::shared_ptr<WebBrowserComponent::NativeWebBrowser> browser);

    /** How many closed views are still waiting. */
    static int getNumWaiting();

    /** Closes every view, open or waiting, and calls back once all of them have settled (at once when
        there are none). The application stops its message loop from here. */
    static void closeAllThen (std::function<void()> done);

    /** Every view registers itself while it exists. */
    static void track (WebBrowserComponent::NativeWebBrowser& browser);
    static void untrack (WebBrowserComponent::NativeWebBrowser& browser);

    ~WebBrowserReleaser() override;

    JUCE_DECLARE_SINGLETON (WebBrowserReleaser, false)

private:
    WebBrowserReleaser() = default;

    void timerCallback() override;
    void destroySettled();
    bool allSettled() const;
    void callBackWhenSettled();

    std::vector<WebBrowserComponent::NativeWebBrowser*> existing;
    std::vector<std::shared_ptr<WebBrowserComponent::NativeWebBrowser>> waiting;
    std::function<void()> whenAllSettled;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebBrowserReleaser)
};

} // namespace custom
