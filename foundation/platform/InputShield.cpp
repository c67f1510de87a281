// The framework's table of the display's calls is declared with the X headers only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "foundation/platform/InputShield.h"

namespace platform
{

InputShield::~InputShield()
{
    remove();
}

void InputShield::cover (juce::Component& component)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* peer = component.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (peer == nullptr || display == nullptr)
    {
        remove();
        return;
    }

    const auto window = (::Window) (juce::pointer_sized_uint)peer->getNativeHandle();
    const auto area = (peer->getComponent().getLocalArea (&component, component.getLocalBounds()).toFloat() *
                       (float)peer->getPlatformScaleFactor())
                          .getSmallestIntegerContainer();

    if (area.isEmpty())
    {
        remove();
        return;
    }

    if (parent != window)
        remove();

    // Asked again and again while a menu or box is open: the display hears of it only when it moved.
    if (shield != 0 && area == coveredArea)
        return;

    auto& x = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    if (shield == 0)
    {
        // Input only: it draws nothing, and selects no events, so its presses go on to the window under it.
        XSetWindowAttributes attributes{};
        shield = x.xCreateWindow (display, window, area.getX(), area.getY(), (unsigned int)area.getWidth(),
                                  (unsigned int)area.getHeight(), 0, 0, InputOnly, nullptr, 0, &attributes);
        parent = window;
        x.xMapRaised (display, shield);
    }
    else
    {
        x.xMoveResizeWindow (display, shield, area.getX(), area.getY(), (unsigned int)area.getWidth(),
                             (unsigned int)area.getHeight());
        x.xMapRaised (display, shield);
    }

    coveredArea = area;
    x.xFlush (display);
}

void InputShield::remove()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (shield == 0)
        return;

    if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        auto& x = *juce::X11Symbols::getInstance();
        x.xDestroyWindow (display, shield);
        x.xFlush (display);
    }

    shield = 0;
    parent = 0;
}

} // namespace platform
