#pragma once

#include <vector>

namespace test_support::x11
{

/** Modifier masks of X key events. */
inline constexpr unsigned int shiftMask = 1u << 0;
inline constexpr unsigned int controlMask = 1u << 2;

/** Sends one key event (press or release) of the key with this keysym to the X window, as the X server
    delivers a typed key to the window that has the keyboard; only that window gets it, whatever else is
    on the display. False when the display or the key is unknown. */
bool sendKey (unsigned long window, unsigned long keysym, unsigned int modifiers, bool press);

/** Makes the display know the names a window manager's protocols use (closing, focus, state). The
    framework looks them up only if they exist when it first meets the display, and a display without a
    window manager may not know them yet: without them its windows cannot be asked to close. */
bool defineWindowManagerAtoms();

/** Moves the display's pointer to a point of the screen and waits until the server has done it. */
bool movePointer (int screenX, int screenY);

/** Clicks a button (the left one unless told: 1 left, 2 middle, 3 right, as the device numbers them) at
    a point of the screen as a user does (the X test extension), so whichever window lies there takes the
    click, one of another process too. False when the display or the extension is missing. */
bool clickAt (int screenX, int screenY, unsigned int button = 1);

/** Swaps the pointer's left and right buttons as a left-handed user does ("xmodmap -e 'pointer = 3 2 1'"):
    programs then see the device's button 3 as their button 1, the primary one. False swaps them back. */
bool setLeftHanded (bool leftHanded);

/** The colours (0xRRGGBB) the screen shows along a row from a point, or nothing when it cannot be read.
    Safe on any thread. */
std::vector<long> pixelsAt (int screenX, int screenY, int width);

/** Sends the X window an event it ignores. Xlib may have read events for the program into its queue
    during another call, and the program reads its queue only when more arrives on the connection:
    this is more. */
bool sendWakeUp (unsigned long window);

/** Asks the X window to close as a window manager does when its close button is clicked. */
bool sendCloseRequest (unsigned long window);

} // namespace test_support::x11
