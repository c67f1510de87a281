#include "views/WebBrowserComponent.h"

#include "BuildConfig.h"
#include "foundation/platform/Launcher.h"
#include "views/WebBrowserReleaser.h"

namespace custom
{

namespace
{
/** How long the reader must be found waiting for the paused helper, check after check. */
constexpr juce::uint32 idleForMs = 20;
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

bool WebBrowserComponent::NativeWebBrowser::handOver (const juce::String& address) const
{
    if (! closing && policy.decide (address) == HomePagePolicy::Navigation::openInBrowser)
        platform::Launcher::get().open (address);

    return false;
}

bool WebBrowserComponent::NativeWebBrowser::pageAboutToLoad (const juce::String& address)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (closing)
        return false;

    if (policy.decide (address) == HomePagePolicy::Navigation::load)
        return true;

    return handOver (address);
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
    handOver (address);
}

//==============================================================================
WebBrowserComponent::WebBrowserComponent (juce::Colour background) : backgroundColour (background)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setOpaque (true);

    // The framework waits for the engine's helper to start (a fifth of a second and more): the view
    // that owns this one is built and shown first.
    juce::MessageManager::callAsync (
        [view = juce::Component::SafePointer<WebBrowserComponent> (this)]
        {
            if (view != nullptr)
                view->startEngine();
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

void WebBrowserComponent::startEngine()
{
    JUCE_ASSERT_MESSAGE_THREAD

    nativeBrowser = std::make_shared<NativeWebBrowser> (WebEngineProcess::takeSnapshot());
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
