#pragma once

#include "foundation/platform/InputShield.h"
#include "foundation/platform/PointerClickWatcher.h"
#include "views/HomePagePolicy.h"
#include "views/PageLoadFilter.h"
#include "views/WebEngineProcess.h"

#include <juce_gui_extra/juce_gui_extra.h>
#include <memory>
#include <optional>

namespace custom
{

/** The home page view: the framework's web browser, shown only once its page has loaded.

    Until then the native view is kept off the window (the component paints its
    background colour): the engine's window is a native one that would cover
    anything drawn over it. It says whether the page loaded or failed through
    two flags that are never cleared once set; a refresh that loads the page
    after a failure sets the first flag too. The framework holds the message
    thread while the engine's helper process starts (most of a second), so the
    engine starts only once this component has been painted on its window and
    the painting has reached the display; a component on no window starts it
    just after it is built. When the engine cannot start at all, the page
    counts as failed.

    Message thread only. Destroying the view never waits on the engine's helper
    process: the native view goes to WebBrowserReleaser, which lets it go once
    its events have stopped.
*/
class WebBrowserComponent : public juce::Component, public juce::ActionListener
{
public:
    /** The two messages the native view sends its owner. */
    static constexpr const char* succeedMessage = "succeed";
    static constexpr const char* failedMessage = "failed";

    /** The framework's web browser with the home page's rules: what it loads, what it hands to the
        user's browser, and which load events count as success or failure.

        The engine asks about every navigation, its sub-frames' too (an embedded video, map or
        consent frame), with nothing but the address: no frame, no cause. So an address off the
        home page's origin goes to the user's browser only as the first navigation after a click
        into the page, within moments of it; any other navigation off the origin, a frame's or a
        script's, loads nothing and opens nothing. Clicks are heard through the display, as the
        engine's window takes them itself. */
    class NativeWebBrowser : public juce::WebBrowserComponent,
                             public juce::ActionBroadcaster,
                             private juce::Timer
    {
    public:
        /** Starts the engine; the snapshot, taken just before, tells its helper and reader apart. */
        explicit NativeWebBrowser (const WebEngineProcess::Snapshot& before);
        ~NativeWebBrowser() override;

        /** The engine's helper process started and put its window into this component. */
        bool hasEngine() const;

        /** Loads the home page when its address may be loaded, else reports a failure. */
        void loadHomePage (const juce::String& address);

        /** Stops reporting and pauses the engine's helper, so that nothing more comes from it. */
        void close();

        /** Closed, and the framework's reader has been found waiting for the paused helper at every
            check for a while: no event of this view is on its way, and the view may be destroyed. */
        bool isSettled();

        bool isClosing() const noexcept { return closing; }

        const WebEngineProcess& getEngineProcess() const noexcept { return engine; }

        bool pageAboutToLoad (const juce::String& address) override;
        void pageFinishedLoading (const juce::String& address) override;
        bool pageLoadHadNetworkError (const juce::String& errorText) override;
        void newWindowAttemptingToLoad (const juce::String& address) override;

    private:
        void report (PageLoadFilter::Outcome outcome);
        void handOver (const juce::String& address, bool userStarted) const;
        void heard (const platform::PointerClickWatcher::Click& click);

        /** A menu or a box is open: the window, the page with it, takes no input. */
        bool isBehindModalComponent() const;

        /** Behind an open menu or box the page lies under a shield, which hands its clicks to the window:
            they close the menu, or bring the box back, and never reach the page. */
        void updateShield();
        void timerCallback() override;

        /** Reads what the helper has told of the links the user clicked. */
        void readUserLinks();

        /** The engine reported a navigation to the address as a link the user clicked with the primary
            button (told once for each). */
        bool wasLinkClicked (const juce::String& address);

        /** The navigation to the address comes from a user's click on a link in the page: the engine
            says it was a link clicked with the primary button, and the latest press of a button was a
            primary one on the page, not yet taken. Each press lets one navigation through, however late
            it comes. */
        bool takeUserClick (const juce::String& address);

        HomePagePolicy policy;
        PageLoadFilter filter;
        WebEngineProcess engine;
        bool closing = false;
        std::optional<juce::uint32> idleSince;
        bool clickedOnPage = false;
        int userLinks = -1;
        juce::String unfinishedLine;
        juce::StringArray clickedLinks;
        platform::PointerClickWatcher clicks{[this] (const auto& click) { heard (click); }};
        platform::InputShield shield;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeWebBrowser)
    };

    explicit WebBrowserComponent (juce::Colour background);
    ~WebBrowserComponent() override;

    /** Asks the native view to load the address (the home page), as soon as the engine has started. */
    void goToURL (const juce::String& address);

    bool isPageLoaded() const noexcept { return pageLoaded; }
    bool isPageFailed() const noexcept { return pageFailed; }

    /** The native view; nullptr until the engine's start, which comes once this component has been
        painted on its window, or just after construction where it is on no window. */
    NativeWebBrowser* getNativeBrowser() const noexcept { return nativeBrowser.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void actionListenerCallback (const juce::String& message) override;

private:
    /** Starts the engine now where this component is on no window, else once it has been painted. */
    void startEngineWhenPainted();

    /** Makes the native view, which starts the engine's helper and waits for it. */
    void startEngine();

    /** Runs after the paint that ended the wait, once its pixels have been sent to the display. */
    void startEngineOnceShown();

    /** On the window at this component's size while the page is loaded and this component shows;
        off the window otherwise, which is the only way to hide a native view here. */
    void placeNativeBrowser();

    std::shared_ptr<NativeWebBrowser> nativeBrowser;
    juce::Colour backgroundColour;
    std::optional<juce::String> requestedAddress;
    bool waitingForPaint = false;
    bool pageLoaded = false;
    bool pageFailed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebBrowserComponent)
};

} // namespace custom
