// The framework's table of the display's calls is declared with the X headers only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "foundation/platform/OwnedWindows.h"

namespace platform
{

namespace
{
juce::Component::SafePointer<juce::Component> mainWindow;
juce::X11Symbols::XMapWindow frameworkMapWindow = nullptr;

juce::ComponentPeer* peerOf (::Window window)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i);
            peer != nullptr && (::Window) (juce::pointer_sized_uint)peer->getNativeHandle() == window)
            return peer;

    return nullptr;
}

void tieToOwner (::Display* display, ::Window window)
{
    auto* peer = peerOf (window);

    if (peer == nullptr)
        return;

    auto* owner = OwnedWindows::findOwner (*peer);

    if (owner == nullptr)
        return;

    auto& x = *juce::X11Symbols::getInstance();
    const auto ownerWindow = (::Window) (juce::pointer_sized_uint)owner->getNativeHandle();
    x.xChangeProperty (display, window, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                       (const unsigned char*)&ownerWindow, 1);

    const auto type = x.xInternAtom (display, "_NET_WM_WINDOW_TYPE", False);
    const auto dialog = x.xInternAtom (display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    x.xChangeProperty (display, window, type, XA_ATOM, 32, PropModeReplace, (const unsigned char*)&dialog, 1);
}

void mapOwnedWindow (::Display* display, ::Window window)
{
    tieToOwner (display, window);
    frameworkMapWindow (display, window);
}
} // namespace

OwnedWindows::OwnedWindows (juce::Component& window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    mainWindow = &window;

    // The framework fills its table when it first meets the display; it is met first here if need be, so
    // that the table is never filled again over the call put in it.
    juce::XWindowSystem::getInstance();
    auto* symbols = juce::X11Symbols::getInstance();

    if (frameworkMapWindow == nullptr)
    {
        frameworkMapWindow = symbols->xMapWindow;
        symbols->xMapWindow = mapOwnedWindow;
    }
}

OwnedWindows::~OwnedWindows()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The mapping call stays in place: it ties nothing to a main window that is gone.
    mainWindow = nullptr;
}

juce::ComponentPeer* OwnedWindows::findOwner (juce::ComponentPeer& peer)
{
    const auto& component = peer.getComponent();

    if ((peer.getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0 || &component == mainWindow ||
        mainWindow == nullptr)
        return nullptr;

    // A window entering its modal state is already counted among the modal components when it is mapped.
    auto& modals = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* modal = modals.getModalComponent (i))
            if (auto* owner = modal->getPeer();
                owner != nullptr && owner != &peer && modal->isShowing() &&
                (owner->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0)
                return owner;

    return mainWindow->getPeer();
}

} // namespace platform
