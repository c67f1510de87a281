#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{

/** Ties every window the program shows for its main window (a box, a dialog, a chooser, a prompt over
    a chooser) to the window it belongs to, as the window manager needs to keep it above that window.

    The framework maps its windows here without saying whose they are: to the window manager each is a
    normal window of its own, so a click on the main window (or on the home page inside it) raises the
    main window over an open box, and the user finds a window that takes no input. Every window the
    framework maps from now on, menus, tooltips and bubbles aside (the temporary windows), is made a
    dialog, transient for the window of the topmost modal component other than itself, else for the main
    window, before the window manager first sees it. The framework maps its windows through its table of
    the display's calls, and the mapping call there is the one this replaces.

    While one of these exists, its main window is the owner of last resort. Message thread only.
*/
class OwnedWindows
{
public:
    explicit OwnedWindows (juce::Component& mainWindow);
    ~OwnedWindows();

    /** The window the peer's window is shown for, or nullptr for a window no other owns. */
    static juce::ComponentPeer* findOwner (juce::ComponentPeer& peer);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OwnedWindows)
};

} // namespace platform
