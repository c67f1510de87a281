#include "support/UserInput.h"

#include "support/TestEnvironment.h"
#include "support/XEvents.h"

namespace test_support
{

namespace
{
constexpr unsigned long controlKeysym = 0xffe3; // Control_L
constexpr unsigned long shiftKeysym = 0xffe1;   // Shift_L
constexpr int extendedKeyFlag = 0x10000000;     // the framework's flag of keys outside Latin-1
constexpr int wakeUps = 5;
constexpr int wakeUpPauseMs = 20;

/** The keysym of a key as the framework names it on Linux; 0 for keys not supported. */
unsigned long keysymOf (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Arrows, Home, End and the like carry the low byte of their 0xff00 keysym.
    if ((code & extendedKeyFlag) != 0)
        return 0xff00ul | (unsigned long)(code & 0xff);

    // Return, escape, tab and backspace: the low byte of theirs.
    if (code > 0 && code < 0x20)
        return 0xff00ul | (unsigned long)code;

    if (code >= 0x20 && code < 0x7f)
        return (unsigned long)juce::CharacterFunctions::toLowerCase ((juce::juce_wchar)code);

    return 0;
}

/** Events sent to the window may sit in Xlib's queue until the connection hears more: this is more. */
bool wakeUp (unsigned long window)
{
    for (int i = 0; i < wakeUps; ++i)
    {
        pumpMessagesFor (wakeUpPauseMs);

        if (! x11::sendWakeUp (window))
            return false;
    }

    return true;
}

unsigned long windowOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr
               ? (unsigned long)reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle())
               : 0;
}
} // namespace

bool click (juce::Component& target, juce::ModifierKeys heldKeys)
{
    auto* peer = target.getPeer();

    if (peer == nullptr || ! target.isShowing())
        return false;

    auto& windowComponent = peer->getComponent();
    const auto point = windowComponent.getLocalPoint (&target, target.getLocalBounds().getCentre());
    auto* under = windowComponent.getComponentAt (point);

    if (under == nullptr || (under != &target && ! target.isParentOf (under)))
        return false;

    const auto blocked = target.isCurrentlyBlockedByAnotherModalComponent();
    const auto keys = heldKeys.withoutMouseButtons();
    const auto at = point.toFloat();
    const auto send = [&] (juce::ModifierKeys modifiers)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, modifiers,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    // The framework asks the display where the pointer really is (whether a button is still under it
    // when it takes the focus, for one), so the pointer goes there first, as the user's hand moves it.
    const auto onScreen = target.getScreenBounds().getCentre();

    if (! x11::movePointer (onScreen.x, onScreen.y))
        return false;

    // The windowing layer keeps the held keys and buttons here while it delivers an event.
    const auto pressed = keys.withFlags (juce::ModifierKeys::leftButtonModifier);
    juce::ModifierKeys::currentModifiers = keys;
    send (keys);
    juce::ModifierKeys::currentModifiers = pressed;
    send (pressed);
    juce::ModifierKeys::currentModifiers = keys;
    send (keys);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();

    // A box in front took the click instead (and a popup list closes on it).
    return ! blocked;
}

bool pressKey (juce::Component& inWindow, const juce::KeyPress& key)
{
    const auto window = windowOf (inWindow);
    const auto keysym = keysymOf (key);

    if (window == 0 || keysym == 0)
        return false;

    const auto mods = key.getModifiers();
    unsigned int state = 0;
    auto sent = true;

    if (mods.isCtrlDown())
    {
        sent = sent && x11::sendKey (window, controlKeysym, state, true);
        state |= x11::controlMask;
    }

    if (mods.isShiftDown())
    {
        sent = sent && x11::sendKey (window, shiftKeysym, state, true);
        state |= x11::shiftMask;
    }

    sent = sent && x11::sendKey (window, keysym, state, true);
    sent = sent && x11::sendKey (window, keysym, state, false);

    if (mods.isShiftDown())
    {
        sent = sent && x11::sendKey (window, shiftKeysym, state, false);
        state &= ~x11::shiftMask;
    }

    if (mods.isCtrlDown())
        sent = sent && x11::sendKey (window, controlKeysym, state, false);

    return sent && wakeUp (window);
}

bool closeWindow (juce::Component& window)
{
    const auto handle = windowOf (window);
    return handle != 0 && x11::sendCloseRequest (handle) && wakeUp (handle);
}

juce::Component* findShowing (juce::Component& root, const std::function<bool (juce::Component&)>& matches)
{
    if (! root.isShowing())
        return nullptr;

    if (matches (root))
        return &root;

    for (auto* child : root.getChildren())
        if (auto* found = findShowing (*child, matches))
            return found;

    return nullptr;
}

juce::Component* findOnDesktop (const std::function<bool (juce::Component&)>& matches)
{
    auto& desktop = juce::Desktop::getInstance();

    // The newest window first: dialogs open over the main window.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i))
            if (auto* found = findShowing (*window, matches))
                return found;

    return nullptr;
}

juce::Button* findButton (juce::Component& root, const juce::String& captionOrTooltip)
{
    return dynamic_cast<juce::Button*> (
        findShowing (root,
                     [&] (juce::Component& c)
                     {
                         auto* button = dynamic_cast<juce::Button*> (&c);
                         return button != nullptr && (button->getButtonText() == captionOrTooltip ||
                                                      button->getTooltip() == captionOrTooltip);
                     }));
}

juce::Label* findLabel (juce::Component& root, const juce::String& text)
{
    return dynamic_cast<juce::Label*> (findShowing (root,
                                                    [&] (juce::Component& c)
                                                    {
                                                        auto* label = dynamic_cast<juce::Label*> (&c);
                                                        return label != nullptr &&
                                                               label->getText().contains (text);
                                                    }));
}

bool saveSnapshot (juce::Component& component, const juce::File& file)
{
    if (component.getWidth() <= 0 || component.getHeight() <= 0)
        return false;

    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

} // namespace test_support
