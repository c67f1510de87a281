#include "views/WebBrowserComponent.h"

#include "BuildConfig.h"
#include "foundation/platform/Launcher.h"
#include "foundation/platform/QuitSignalHandler.h"
#include "foundation/platform/WebViewHelper.h"
#include "views/WebBrowserReleaser.h"

#include <algorithm>
#include <utility>

namespace custom
{

namespace
{
/** How long the reader must be found waiting for the paused helper, check after check. */
constexpr juce::uint32 idleForMs = 20;

/** A navigation a click starts reaches the view within moments; one that comes later than this was
    started by the page itself. */
constexpr juce::uint32 clickLifetimeMs = 2000;
} // namespace

//==============================================================================
WebBrowserComponent::NativeWebBrowser::NativeWebBrowser (const WebEngineProcess::Snapshot& before)
    : juce::WebBrowserComponent (juce::WebBrowserComponent::Options{}), policy ({}, build_config::testBuild),
      filter (policy), engine (WebEngineProcess::findSince (before))
{
    WebBrowserReleaser::track (*this);
}

WebBrowserComponent::NativeWebBrowser::~NativeWebBrowser()
{
    JUCE_ASSERT_MESSAGE_THREAD
    WebBrowserReleaser::untrack (*this);
}

bool WebBrowserComponent::NativeWebBrowser::hasEngine() const
{
    // The framework puts the engine's window in as a child once the helper has answered.
    return getNumChildComponents() > 0;
}

void WebBrowserComponent::NativeWebBrowser::loadHomePage (const juce::String& address)
{
    JUCE_ASSERT_MESSAGE_THREAD

    policy = HomePagePolicy (address, build_config::testBuild);
    filter = PageLoadFilter (policy);

    if (! policy.isHomeLoadable() || ! hasEngine())
    {
        report (PageLoadFilter::Outcome::failed);
        return;
    }

    filter.loadRequested();
    goToURL (address);
}

void WebBrowserComponent::NativeWebBrowser::close()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (closing)
        return;

    closing = true;

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    engine.pause();
}

bool WebBrowserComponent::NativeWebBrowser::isSettled()
{
    if (! hasEngine())
        return true;

    const auto now = juce::Time::getMillisecondCounter();

    if (! closing || ! engine.isReaderWaitingForTheHelper())
    {
        idleSince.reset();
        return false;
    }

    if (! idleSince.has_value())
        idleSince = now;

    return now - *idleSince >= idleForMs;
}

void WebBrowserComponent::NativeWebBrowser::report (PageLoadFilter::Outcome outcome)
{
    if (closing || outcome == PageLoadFilter::Outcome::none)
        return;

    sendActionMessage (outcome == PageLoadFilter::Outcome::succeeded ? succeedMessage : failedMessage);
}

void WebBrowserComponent::NativeWebBrowser::handOver (const juce::String& address, bool userStarted) const
{
    if (userStarted && ! closing && policy.decide (address) == HomePagePolicy::Navigation::openInBrowser)
        platform::Launcher::get().open (address);
}

void WebBrowserComponent::NativeWebBrowser::heard (const platform::PointerClickWatcher::Click& click)
{
    auto* peer = getPeer();

    if (closing || peer == nullptr || ! isShowing())
        return;

    const auto window = (unsigned long)(juce::pointer_sized_uint)peer->getNativeHandle();
    const auto onThisWindow =
        std::find (click.windows.begin(), click.windows.end(), window) != click.windows.end();
    const auto position = juce::Desktop::getInstance().getDisplays().physicalToLogical (click.position);

    // Nothing of the framework's is drawn over the engine's window, so a click within this view's
    // bounds on this window (and no window stacked over it) went to the page.
    if (onThisWindow && getScreenBounds().contains (position))
        clickedAt = juce::Time::getMillisecondCounter();
}

bool WebBrowserComponent::NativeWebBrowser::takeClick()
{
    clicks.readPending();
    const auto at = std::exchange (clickedAt, std::nullopt);
    return at.has_value() && juce::Time::getMillisecondCounter() - *at <= clickLifetimeMs;
}

bool WebBrowserComponent::NativeWebBrowser::pageAboutToLoad (const juce::String& address)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (closing)
        return false;

    // The engine's empty page comes and goes by itself (and fills empty frames): it takes no click.
    if (address == HomePagePolicy::blankPage)
        return true;

    const auto userStarted = takeClick();

    if (policy.decide (address) == HomePagePolicy::Navigation::load)
        return true;

    handOver (address, userStarted);
    return false;
}

void WebBrowserComponent::NativeWebBrowser::pageFinishedLoading (const juce::String& address)
{
    JUCE_ASSERT_MESSAGE_THREAD

    report (filter.pageFinished (address));
}

bool WebBrowserComponent::NativeWebBrowser::pageLoadHadNetworkError (const juce::String&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    report (filter.loadFailed());

    // The frame shows the failure itself; the engine shows no error page of the framework's.
    return false;
}

void WebBrowserComponent::NativeWebBrowser::newWindowAttemptingToLoad (const juce::String& address)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The framework never opens the window; the address goes where any link off the page goes.
    handOver (address, takeClick());
}

//==============================================================================
WebBrowserComponent::WebBrowserComponent (juce::Colour background) : backgroundColour (background)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setOpaque (true);

    // The framework holds the message thread while the engine's helper starts: the view that owns
    // this one is built and shown first.
    juce::MessageManager::callAsync (
        [view = juce::Component::SafePointer<WebBrowserComponent> (this)]
        {
            if (view != nullptr)
                view->startEngineWhenPainted();
        });
}

WebBrowserComponent::~WebBrowserComponent()
{
    JUCE_ASSERT_MESSAGE_THREAD

    setVisible (false);

    if (nativeBrowser == nullptr)
        return;

    nativeBrowser->removeActionListener (this);
    removeChildComponent (nativeBrowser.get());
    nativeBrowser->close();
    WebBrowserReleaser::release (std::move (nativeBrowser));
}

void WebBrowserComponent::startEngineWhenPainted()
{
    if (getPeer() == nullptr)
    {
        startEngine();
        return;
    }

    waitingForPaint = true;
    repaint();
}

void WebBrowserComponent::startEngineOnceShown()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (nativeBrowser != nullptr)
        return;

    // The window's painting waits in the framework's connection to the display until something
    // sends it; asking the display about the window is a round trip, which sends it and returns once
    // the display has drawn it.
    if (auto* peer = getPeer())
        peer->isMinimised();

    startEngine();
}

void WebBrowserComponent::startEngine()
{
    JUCE_ASSERT_MESSAGE_THREAD

    {
        // The framework waits for the helper's first answer on this thread: a quit must not wait too.
        const platform::WebViewHelper::ScopedStartLimit limit (
            platform::QuitSignalHandler::getPendingQuitDescriptor());
        nativeBrowser = std::make_shared<NativeWebBrowser> (WebEngineProcess::takeSnapshot());
    }

    nativeBrowser->addActionListener (this);
    nativeBrowser->setVisible (true);

    // Off the window, at no size, until the page has loaded.
    nativeBrowser->setBounds (nativeBrowser->getX(), nativeBrowser->getY(), 0, 0);

    if (! nativeBrowser->hasEngine())
        nativeBrowser->sendActionMessage (failedMessage);
    else if (requestedAddress.has_value())
        nativeBrowser->loadHomePage (*requestedAddress);
}

void WebBrowserComponent::goToURL (const juce::String& address)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (nativeBrowser != nullptr)
        nativeBrowser->loadHomePage (address);
    else
        requestedAddress = address;
}

void WebBrowserComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    if (! waitingForPaint)
        return;

    // The painting goes to the display after this call: the engine starts after that.
    waitingForPaint = false;
    juce::MessageManager::callAsync (
        [view = juce::Component::SafePointer<WebBrowserComponent> (this)]
        {
            if (view != nullptr)
                view->startEngineOnceShown();
        });
}

void WebBrowserComponent::resized()
{
    placeNativeBrowser();
}

void WebBrowserComponent::visibilityChanged()
{
    placeNativeBrowser();
}

void WebBrowserComponent::actionListenerCallback (const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (message == succeedMessage)
    {
        pageLoaded = true;
        placeNativeBrowser();
    }
    else if (message == failedMessage)
    {
        pageFailed = true;
    }
}

void WebBrowserComponent::placeNativeBrowser()
{
    if (nativeBrowser == nullptr)
        return;

    const auto shown = pageLoaded && isVisible() && ! getLocalBounds().isEmpty();

    if (! shown)
    {
        removeChildComponent (nativeBrowser.get());
        nativeBrowser->setBounds (nativeBrowser->getX(), nativeBrowser->getY(), 0, 0);
        return;
    }

    if (nativeBrowser->isClosing())
        return;

    if (nativeBrowser->getParentComponent() != this)
        addAndMakeVisible (*nativeBrowser);

    nativeBrowser->setBounds (nativeBrowser->getX(), nativeBrowser->getY(), getWidth(), getHeight());
}

} // namespace custom
