#include "foundation/platform/PointerClickWatcher.h"

#include <dlfcn.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace platform
{

namespace
{
/** The button that follows a link; the others open menus or paste. */
constexpr int primaryButton = Button1;

/** Buttons 4 to 7 are the wheel's steps: scrolling is no click. */
bool isWheel (int button)
{
    return button >= Button4 && button <= 7;
}

/** The core protocol's buttons: the pointer's mapping covers at most these. */
constexpr int maxButtons = 256;

/** Deeper than any real window tree; it only bounds the walk down if windows change meanwhile. */
constexpr int maxWindowDepth = 64;

template <typename Function>
void lookUp (void* library, const char* name, Function*& function)
{
    function = library != nullptr ? reinterpret_cast<Function*> (::dlsym (library, name)) : nullptr;
}
} // namespace

/** The calls made, looked up by name as the framework does, so nothing links the X libraries. */
struct PointerClickWatcher::Connection
{
    Connection()
    {
        x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        xi = ::dlopen ("libXi.so.6", RTLD_NOW | RTLD_GLOBAL);

        lookUp (x11, "XOpenDisplay", openDisplay);
        lookUp (x11, "XCloseDisplay", closeDisplay);
        lookUp (x11, "XConnectionNumber", connectionNumber);
        lookUp (x11, "XDefaultRootWindow", defaultRoot);
        lookUp (x11, "XQueryExtension", queryExtension);
        lookUp (x11, "XPending", pending);
        lookUp (x11, "XNextEvent", nextEvent);
        lookUp (x11, "XGetEventData", getEventData);
        lookUp (x11, "XFreeEventData", freeEventData);
        lookUp (x11, "XQueryPointer", queryPointer);
        lookUp (x11, "XFlush", flush);
        lookUp (x11, "XGetPointerMapping", getPointerMapping);
        lookUp (xi, "XIQueryVersion", queryVersion);
        lookUp (xi, "XISelectEvents", selectEvents);

        if (openDisplay == nullptr || closeDisplay == nullptr || connectionNumber == nullptr ||
            defaultRoot == nullptr || queryExtension == nullptr || pending == nullptr ||
            nextEvent == nullptr || getEventData == nullptr || freeEventData == nullptr ||
            queryPointer == nullptr || flush == nullptr || getPointerMapping == nullptr ||
            queryVersion == nullptr || selectEvents == nullptr)
            return;

        display = openDisplay (nullptr);

        if (display != nullptr && ! selectRawPresses())
        {
            closeDisplay (display);
            display = nullptr;
        }
    }

    ~Connection()
    {
        if (display != nullptr)
            closeDisplay (display);

        // The libraries stay loaded: the framework holds them too, and unloading Xlib is never safe.
    }

    bool selectRawPresses()
    {
        int event = 0, error = 0;

        if (! queryExtension (display, "XInputExtension", &xiOpcode, &event, &error))
            return false;

        // Raw events reach every program that asks for them only from version 2.1 on.
        int major = 2, minor = 2;

        if (queryVersion (display, &major, &minor) != Success || (major == 2 && minor < 1))
            return false;

        unsigned char mask[XIMaskLen (XI_LASTEVENT)] = {};
        XISetMask (mask, XI_RawButtonPress);
        XIEventMask events{XIAllMasterDevices, (int)sizeof (mask), mask};

        if (selectEvents (display, defaultRoot (display), &events, 1) != Success)
            return false;

        flush (display);
        return true;
    }

    /** The button a raw press's physical button is to the user: a raw event names the button as the
        device reports it, but a left-handed user swaps the pointer's buttons, and every program then
        sees the pressed right-hand button as the primary one. The mapping is asked for at each press,
        so a change while the program runs counts from the next press on. */
    int mappedButton (int physicalButton)
    {
        unsigned char map[maxButtons] = {};
        const auto mapped = getPointerMapping (display, map, maxButtons);

        return juce::isPositiveAndNotGreaterThan (physicalButton, mapped) ? (int)map[physicalButton - 1]
                                                                          : physicalButton;
    }

    /** The raw press's button as the device reports it, or 0 for any other event. */
    int pressedButton (XEvent& event)
    {
        auto& cookie = event.xcookie;

        if (cookie.type != GenericEvent || cookie.extension != xiOpcode || ! getEventData (display, &cookie))
            return 0;

        const auto button =
            cookie.evtype == XI_RawButtonPress ? static_cast<const XIRawEvent*> (cookie.data)->detail : 0;
        freeEventData (display, &cookie);
        return button;
    }

    Click pointerNow()
    {
        Click click;
        auto window = defaultRoot (display);

        for (int depth = 0; depth < maxWindowDepth; ++depth)
        {
            Window root = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int buttons = 0;

            if (! queryPointer (display, window, &root, &child, &rootX, &rootY, &x, &y, &buttons))
                break;

            if (depth == 0)
                click.position = {rootX, rootY};

            if (child == 0)
                break;

            click.windows.push_back (child);
            window = child;
        }

        return click;
    }

    void* x11 = nullptr;
    void* xi = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    int (*connectionNumber) (Display*) = nullptr;
    Window (*defaultRoot) (Display*) = nullptr;
    Bool (*queryExtension) (Display*, const char*, int*, int*, int*) = nullptr;
    int (*pending) (Display*) = nullptr;
    int (*nextEvent) (Display*, XEvent*) = nullptr;
    Bool (*getEventData) (Display*, XGenericEventCookie*) = nullptr;
    void (*freeEventData) (Display*, XGenericEventCookie*) = nullptr;
    Bool (*queryPointer) (Display*, Window, Window*, Window*, int*, int*, int*, int*,
                          unsigned int*) = nullptr;
    int (*flush) (Display*) = nullptr;
    int (*getPointerMapping) (Display*, unsigned char*, int) = nullptr;
    Status (*queryVersion) (Display*, int*, int*) = nullptr;
    int (*selectEvents) (Display*, Window, XIEventMask*, int) = nullptr;
    Display* display = nullptr;
    int xiOpcode = 0;

    JUCE_DECLARE_NON_COPYABLE (Connection)
};

PointerClickWatcher::PointerClickWatcher (Callback onClick)
    : callback (std::move (onClick)), connection (std::make_unique<Connection>())
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isWatching())
        return;

    // The event loop may still call a callback it took before this watcher went: it finds the token empty.
    juce::LinuxEventLoop::registerFdCallback (connection->connectionNumber (connection->display),
                                              [token = self] (int)
                                              {
                                                  if (auto* watcher = *token)
                                                      watcher->readPending();
                                              });
}

PointerClickWatcher::~PointerClickWatcher()
{
    JUCE_ASSERT_MESSAGE_THREAD

    *self = nullptr;

    if (isWatching())
        juce::LinuxEventLoop::unregisterFdCallback (connection->connectionNumber (connection->display));
}

bool PointerClickWatcher::isWatching() const noexcept
{
    return connection->display != nullptr;
}

void PointerClickWatcher::readPending()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isWatching())
        return;

    while (connection->pending (connection->display) > 0)
    {
        XEvent event{};
        connection->nextEvent (connection->display, &event);
        const auto button = connection->pressedButton (event);

        if (button == 0 || callback == nullptr)
            continue;

        const auto mapped = connection->mappedButton (button);

        if (isWheel (mapped))
            continue;

        auto click = connection->pointerNow();
        click.primary = mapped == primaryButton;
        callback (click);
    }
}

} // namespace platform
