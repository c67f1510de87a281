#include "support/views/HomePageTestSupport.h"

#include "support/TestEnvironment.h"

#include <cstdlib>
#include <stdexcept>

namespace test_support
{

Overlay overlayOf (UI::CentralFrameView& frame)
{
    if (! frame.getWelcomeLabel().isVisible())
        return Overlay::pageShown;

    return frame.isTimerRunning() ? Overlay::connecting : Overlay::failed;
}

ScopedHomePage::ScopedHomePage (const juce::String& address)
{
    ::setenv (UI::HomePageSelector::testHomePageVariable, address.toRawUTF8(), 1);
}

ScopedHomePage::~ScopedHomePage()
{
    ::unsetenv (UI::HomePageSelector::testHomePageVariable);
}

SilentServer::SilentServer()
{
    socket.createListener (0, "127.0.0.1");
}

juce::String SilentServer::address (const juce::String& path) const
{
    return "https://127.0.0.1:" + juce::String (socket.getBoundPort()) + path;
}

bool SilentServer::wasConnectedTo()
{
    // A listener is ready for reading while a connection waits to be accepted.
    return socket.waitUntilReady (true, 0) == 1;
}

custom::WebBrowserComponent::NativeWebBrowser& nativeBrowserOf (UI::CentralFrameView& frame)
{
    // WebKit's helper starts slowly on a loaded machine; a view that never starts fails the test.
    if (! pumpMessagesUntil ([&frame] { return frame.getWebBrowser().getNativeBrowser() != nullptr; }))
        throw std::runtime_error ("the web view's engine never started");

    return *frame.getWebBrowser().getNativeBrowser();
}

void tick (UI::CentralFrameView& frame)
{
    pumpMessagesFor (30);

    if (frame.isTimerRunning())
        frame.timerCallback();
}

} // namespace test_support
