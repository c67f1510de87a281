#include "views/WebBrowserComponent.h"

#include "BuildConfig.h"
#include "foundation/errors/ErrorLog.h"
#include "foundation/platform/Launcher.h"
#include "foundation/platform/QuitSignalHandler.h"
#include "foundation/platform/WebViewHelper.h"
#include "views/WebBrowserReleaser.h"

#include <algorithm>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace custom
{

namespace
{
/** How long the reader must be found waiting for the paused helper, check after check. */
constexpr juce::uint32 idleForMs = 20;

/** How often the page looks for a menu or a box opened over it. */
constexpr int shieldCheckIntervalMs = 20;

/** Links the helper told of and no navigation asked for yet; older ones go first. */
constexpr int maxClickedLinks = 32;

void logUnexpectedEngineCall (const char* what)
{
    error_handler::appendToErrorLog (what);
}
} // namespace

//==============================================================================
WebBrowserComponent::NativeWebBrowser::NativeWebBrowser (const WebEngineProcess::Snapshot& before)
    : juce::WebBrowserComponent (juce::WebBrowserComponent::Options{}), policy ({}, build_config::testBuild),
      filter (policy), engine (WebEngineProcess::findSince (before)),
      userLinks (platform::WebViewHelper::takeUserLinkChannel())
{
    WebBrowserReleaser::track (*this);

    // A menu or a box gives no sign of opening or closing: it is looked for often enough that the shield
    // is up before a hand can move from the menu to the page.
    startTimer (shieldCheckIntervalMs);
}

WebBrowserComponent::NativeWebBrowser::~NativeWebBrowser()
{
    JUCE_ASSERT_MESSAGE_THREAD
    WebBrowserReleaser::untrack (*this);

    if (userLinks >= 0)
        ::close (userLinks);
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
    stopTimer();
    shield.remove();

    // A page that holds the keyboard hands it to its parent when taken off it, even a parent that is
    // going away with it: the keyboard is let go first.
    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();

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

void WebBrowserComponent::NativeWebBrowser::readUserLinks()
{
    if (userLinks < 0)
        return;

    // readv(): the program's read() is wrapped for the framework's reader, and this is not it.
    char buffer[4096];
    iovec block{buffer, sizeof (buffer)};

    for (auto got = ::readv (userLinks, &block, 1); got > 0; got = ::readv (userLinks, &block, 1))
        unfinishedLine += juce::String::fromUTF8 (buffer, (int)got);

    while (unfinishedLine.containsChar ('\n'))
    {
        clickedLinks.add (unfinishedLine.upToFirstOccurrenceOf ("\n", false, false));
        unfinishedLine = unfinishedLine.fromFirstOccurrenceOf ("\n", false, false);
    }

    clickedLinks.removeRange (0, clickedLinks.size() - maxClickedLinks);
}

bool WebBrowserComponent::NativeWebBrowser::wasLinkClicked (const juce::String& address)
{
    readUserLinks();
    const auto index = clickedLinks.indexOf (address);

    if (index < 0)
        return false;

    // The ones before it were asked about already, or never will be.
    clickedLinks.removeRange (0, index + 1);
    return true;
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
    // bounds on this window (and no window stacked over it) went to the page. The latest press decides:
    // a link the engine reports as clicked comes from it, so any other press takes back one that went before.
    const auto onPage = onThisWindow && getScreenBounds().contains (position);
    clickedOnPage = click.primary && onPage && ! isBehindModalComponent();

    // The page is behind an open menu or box, as the rest of the window is: the press is an attempt to
    // use the window, which closes a menu and nothing else, and brings a box back to the front.
    if (onPage && isBehindModalComponent())
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->inputAttemptWhenModal();
}

bool WebBrowserComponent::NativeWebBrowser::isBehindModalComponent() const
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return modal != nullptr && ! isParentOf (modal) && modal != this;
}

void WebBrowserComponent::NativeWebBrowser::updateShield()
{
    if (! closing && hasEngine() && isShowing() && isBehindModalComponent())
    {
        shield.cover (*this);
        return;
    }

    shield.remove();
}

void WebBrowserComponent::NativeWebBrowser::timerCallback()
{
    updateShield();
}

bool WebBrowserComponent::NativeWebBrowser::takeUserClick (const juce::String& address)
{
    // The engine says whether the user clicked a link (a page's script cannot pass for one); the press
    // on the page says how many: a click handler that follows more links gets the first one only.
    if (! wasLinkClicked (address))
        return false;

    clicks.readPending();
    return std::exchange (clickedOnPage, false);
}

bool WebBrowserComponent::NativeWebBrowser::pageAboutToLoad (const juce::String& address)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (closing)
        return false;

    // The engine's empty page comes and goes by itself (and fills empty frames): it takes no click.
    if (address == HomePagePolicy::blankPage)
        return true;

    if (policy.decide (address) == HomePagePolicy::Navigation::load)
        return true;

    handOver (address, takeUserClick (address));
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
    handOver (address, takeUserClick (address));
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

    if (nativeBrowser->hasKeyboardFocus (true))
        nativeBrowser->giveAwayKeyboardFocus();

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
        platform::WebViewHelper::reportUnexpectedCallsTo (logUnexpectedEngineCall);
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
        if (nativeBrowser->hasKeyboardFocus (true))
            nativeBrowser->giveAwayKeyboardFocus();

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
