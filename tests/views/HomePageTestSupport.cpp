#include "views/HomePageTestSupport.h"

#include "support/TestEnvironment.h"

#include <cstdlib>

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

int closedPort()
{
    juce::StreamingSocket socket;
    socket.createListener (0, "127.0.0.1");
    const auto port = socket.getBoundPort();
    socket.close();
    return port;
}

custom::WebBrowserComponent::NativeWebBrowser& nativeBrowserOf (UI::CentralFrameView& frame)
{
    pumpMessagesUntil ([&frame] { return frame.getWebBrowser().getNativeBrowser() != nullptr; });
    jassert (frame.getWebBrowser().getNativeBrowser() != nullptr);
    return *frame.getWebBrowser().getNativeBrowser();
}

void tick (UI::CentralFrameView& frame)
{
    pumpMessagesFor (30);

    if (frame.isTimerRunning())
        frame.timerCallback();
}

} // namespace test_support
