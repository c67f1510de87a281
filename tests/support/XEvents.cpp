/*
 * Drives the X display from tests, with Xlib functions found at run time and called through one
 * connection that xlib() opens on first use. Keys and window manager requests are sent as events
 * to a named window, while moves and clicks act on the display's real pointer, so they reach
 * whatever lies there. Requests wait in Xlib's buffer, so the senders end with a flush or a sync.
 * Without a display the calls report failure, or give no pixels.
 */
#include "support/XEvents.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <initializer_list>

namespace test_support::x11
{

namespace
{
/** The few Xlib calls the tests make, looked up by name as the framework does: no X11 link. */
struct Xlib
{
    Xlib()
    {
        library = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);

        // Leaves the function pointers and the display null, which callers see as a missing
        // display.
        if (library == nullptr)
            return;

        openDisplay = reinterpret_cast<decltype (openDisplay)> (::dlsym (library, "XOpenDisplay"));
        sendEvent = reinterpret_cast<decltype (sendEvent)> (::dlsym (library, "XSendEvent"));
        flush = reinterpret_cast<decltype (flush)> (::dlsym (library, "XFlush"));
        keysymToKeycode =
            reinterpret_cast<decltype (keysymToKeycode)> (::dlsym (library, "XKeysymToKeycode"));
        internAtom = reinterpret_cast<decltype (internAtom)> (::dlsym (library, "XInternAtom"));
        defaultRoot = reinterpret_cast<decltype (defaultRoot)> (::dlsym (library, "XDefaultRootWindow"));
        warpPointer = reinterpret_cast<decltype (warpPointer)> (::dlsym (library, "XWarpPointer"));
        sync = reinterpret_cast<decltype (sync)> (::dlsym (library, "XSync"));
        closeDisplay = reinterpret_cast<decltype (closeDisplay)> (::dlsym (library, "XCloseDisplay"));
        getImage = reinterpret_cast<decltype (getImage)> (::dlsym (library, "XGetImage"));
        setPointerMapping =
            reinterpret_cast<decltype (setPointerMapping)> (::dlsym (library, "XSetPointerMapping"));
        getPointerMapping =
            reinterpret_cast<decltype (getPointerMapping)> (::dlsym (library, "XGetPointerMapping"));

        // Only clickAt needs this library, so a system without it still opens the display and can
        // do the rest.
        if (auto* xtst = ::dlopen ("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL))
        {
            fakeMotion = reinterpret_cast<decltype (fakeMotion)> (::dlsym (xtst, "XTestFakeMotionEvent"));
            fakeButton = reinterpret_cast<decltype (fakeButton)> (::dlsym (xtst, "XTestFakeButtonEvent"));
        }

        // A non-null display therefore proves that these eight functions were found. The others
        // are optional and are checked where they are used.
        if (openDisplay != nullptr && sendEvent != nullptr && flush != nullptr &&
            keysymToKeycode != nullptr && internAtom != nullptr && defaultRoot != nullptr &&
            warpPointer != nullptr && sync != nullptr)
            display = openDisplay (nullptr);
    }

    // The connection stays open for the process: events already sent must not be lost with it.
    void* library = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    Status (*sendEvent) (Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush) (Display*) = nullptr;
    KeyCode (*keysymToKeycode) (Display*, KeySym) = nullptr;
    Atom (*internAtom) (Display*, const char*, Bool) = nullptr;
    Window (*defaultRoot) (Display*) = nullptr;
    int (*warpPointer) (Display*, Window, Window, int, int, unsigned int, unsigned int, int, int) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    XImage* (*getImage) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long,
                         int) = nullptr;
    int (*setPointerMapping) (Display*, const unsigned char*, int) = nullptr;
    int (*getPointerMapping) (Display*, unsigned char*, int) = nullptr;
    int (*fakeMotion) (Display*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton) (Display*, unsigned int, Bool, unsigned long) = nullptr;
    Display* display = nullptr;
};

Xlib& xlib()
{
    // Built by the first caller. C++ makes threads that arrive together wait until the constructor
    // has finished.
    static Xlib instance;
    return instance;
}
} // namespace

bool sendKey (unsigned long window, unsigned long keysym, unsigned int modifiers, bool press)
{
    auto& x = xlib();

    if (x.display == nullptr)
        return false;

    // A keycode names a key, not a character: on a usual layout the keysyms for "a" and "A" give
    // the same one, so a capital needs the shift mask in modifiers.
    const auto keycode = x.keysymToKeycode (x.display, keysym);

    // Zero means that no key of the current keyboard mapping produces the keysym.
    if (keycode == 0)
        return false;

    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = x.display;
    event.xkey.window = window;
    event.xkey.root = x.defaultRoot (x.display);
    event.xkey.subwindow = 0;
    event.xkey.time = CurrentTime;
    // A key event must carry pointer coordinates. These are fixed values, and the pointer itself
    // does not move.
    event.xkey.x = event.xkey.y = event.xkey.x_root = event.xkey.y_root = 1;
    event.xkey.state = modifiers;
    event.xkey.keycode = keycode;
    event.xkey.same_screen = True;

    // With propagation off, the event goes to clients that selected this kind of key event on the
    // window itself, not on its parents. A nonzero result means that the event could be encoded,
    // not that the window has handled it.
    const auto sent = x.sendEvent (x.display, window, False, press ? KeyPressMask : KeyReleaseMask, &event);
    x.flush (x.display);
    return sent != 0;
}

bool defineWindowManagerAtoms()
{
    auto& x = xlib();

    if (x.display == nullptr)
        return false;

    // False as the last argument creates a name that does not exist yet. The names last as long as
    // the server has a client, and the connection held open here is one.
    for (const auto* name :
         {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
          "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
        x.internAtom (x.display, name, False);

    x.sync (x.display, False);
    return true;
}

bool movePointer (int screenX, int screenY)
{
    auto& x = xlib();

    if (x.display == nullptr)
        return false;

    // No source window means that the pointer moves wherever it is now, and the root as
    // destination makes the coordinates absolute.
    x.warpPointer (x.display, None, x.defaultRoot (x.display), 0, 0, 0, 0, screenX, screenY);
    x.sync (x.display, False);
    return true;
}

namespace
{
/** Sends a client message of the given type to the window; data holds its first words. */
bool sendClientMessage (unsigned long window, const char* type, std::initializer_list<long> data)
{
    auto& x = xlib();

    if (x.display == nullptr)
        return false;

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = x.display;
    event.xclient.window = window;
    event.xclient.message_type = x.internAtom (x.display, type, False);
    // Format 32 makes the server treat the data as long words, of which a client message holds
    // five. The list may not be longer, and words it leaves out stay zero.
    event.xclient.format = 32;

    auto index = 0;

    for (const auto word : data)
        event.xclient.data.l[index++] = word;

    // An empty mask delivers the event to the client that created the window, whatever events it
    // has selected.
    const auto sent = x.sendEvent (x.display, window, False, NoEventMask, &event);
    x.flush (x.display);
    return sent != 0;
}
} // namespace

bool clickAt (int screenX, int screenY, unsigned int button)
{
    auto& x = xlib();

    if (x.display == nullptr || x.fakeMotion == nullptr || x.fakeButton == nullptr)
        return false;

    // The move comes first so that the press lands on the target. Screen -1 stands for the screen
    // the pointer is on.
    x.fakeMotion (x.display, -1, screenX, screenY, CurrentTime);
    // The number is the device's button, before the pointer mapping: after setLeftHanded (true),
    // button 3 reaches programs as button 1.
    x.fakeButton (x.display, button, True, CurrentTime);
    x.fakeButton (x.display, button, False, CurrentTime);
    x.sync (x.display, False);
    return true;
}

bool setLeftHanded (bool leftHanded)
{
    auto& x = xlib();

    if (x.display == nullptr || x.setPointerMapping == nullptr || x.getPointerMapping == nullptr)
        return false;

    // The server takes a mapping of exactly as many buttons as the pointer has.
    unsigned char map[256] = {};
    const auto buttons = x.getPointerMapping (x.display, map, (int)sizeof (map));

    // With fewer than three buttons there is no right button to swap.
    if (buttons < 3)
        return false;

    // Entry i holds the number that programs see for device button i + 1. Five buttons in the
    // usual order become 3 2 1 4 5. Both ends are set outright rather than exchanged, so repeating
    // a call changes nothing.
    map[0] = leftHanded ? 3 : 1;
    map[2] = leftHanded ? 1 : 3;
    const auto result = x.setPointerMapping (x.display, map, buttons);
    x.sync (x.display, False);
    // The server refuses with another result while a button whose number would change is held
    // down.
    return result == MappingSuccess;
}

std::vector<long> pixelsAt (int screenX, int screenY, int width)
{
    auto& x = xlib();

    if (x.display == nullptr || x.closeDisplay == nullptr || x.getImage == nullptr || width <= 0)
        return {};

    // A connection of its own, so that another thread may ask while the process's one is in use.
    auto* display = x.openDisplay (nullptr);

    if (display == nullptr)
        return {};

    std::vector<long> pixels;

    // Reads a strip one pixel high from the root window, which includes the windows shown over it.
    // The strip must lie within the screen.
    if (auto* image = x.getImage (display, x.defaultRoot (display), screenX, screenY, (unsigned int)width, 1,
                                  AllPlanes, ZPixmap))
    {
        // Keeps the low 24 bits, so 0xff336699 becomes 0x336699. XGetPixel and XDestroyImage are
        // macros that call through the image itself, so they need no lookup by name.
        for (int i = 0; i < width; ++i)
            pixels.push_back ((long)(XGetPixel (image, i, 0) & 0xffffff));

        XDestroyImage (image);
    }

    x.closeDisplay (display);
    return pixels;
}

bool sendWakeUp (unsigned long window)
{
    return sendClientMessage (window, "KZ_TEST_WAKE_UP", {});
}

bool sendCloseRequest (unsigned long window)
{
    auto& x = xlib();

    // Checked here too, because the atom below is looked up before sendClientMessage makes its own
    // check.
    if (x.display == nullptr)
        return false;

    // The first word says which protocol is meant and the second is the time of the request.
    return sendClientMessage (window, "WM_PROTOCOLS",
                              {(long)x.internAtom (x.display, "WM_DELETE_WINDOW", False), CurrentTime});
}

} // namespace test_support::x11
