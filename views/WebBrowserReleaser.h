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
    stop, events are no longer delivered at all. So a closed view's helper is
    paused, the view is kept here until its reader is found waiting for the
    helper (every event handled, none to come), and it is destroyed then, from
    a timer on the message thread, the helper resumed just after the
    framework has told the reader to end, so that it ends on its own. The
    application closes every view and waits for them to settle before it
    stops its message loop (closeAllThen), for a few seconds at most. At
    shutdown the views still kept are let go once the messages on their way
    have been dispatched; one that never settles is left to the end of the
    process (its helper ends with it).
*/
class WebBrowserReleaser : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    /** Takes a closed view (see NativeWebBrowser::close) and destroys it once it has settled. */
    static void release (std::shared_ptr<WebBrowserComponent::NativeWebBrowser> browser);

    /** How many closed views are still waiting. */
    static int getNumWaiting();

    /** Closes every view, open or waiting, and calls back once all of them have settled (at once when
        there are none), or after a few seconds when one has not. The application stops its message
        loop from here. */
    static void closeAllThen (std::function<void()> done);

    /** Every view registers itself while it exists. */
    static void track (WebBrowserComponent::NativeWebBrowser& browser);
    static void untrack (WebBrowserComponent::NativeWebBrowser& browser);

    ~WebBrowserReleaser() override;

    JUCE_DECLARE_SINGLETON (WebBrowserReleaser, false)

private:
    WebBrowserReleaser() = default;

    void timerCallback() override;
    /** Destroys one settled view, if there is one; says whether there was. */
    bool destroySettled();
    bool allSettled();
    void callBackWhenSettled();

    /** Destroys a settled view, resuming its paused helper once the framework has begun its ending. */
    static void destroy (std::shared_ptr<WebBrowserComponent::NativeWebBrowser> browser);

    std::vector<WebBrowserComponent::NativeWebBrowser*> existing;
    std::vector<std::shared_ptr<WebBrowserComponent::NativeWebBrowser>> waiting;
    std::function<void()> whenAllSettled;
    juce::uint32 giveUpAt = 0;
    bool gaveUp = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebBrowserReleaser)
};

} // namespace custom
