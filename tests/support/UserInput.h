#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

namespace test_support
{

/** Moves the display's pointer to the middle of a component and clicks there with the left button,
    through its window's peer as the windowing system reports a click: the component under that point gets it,
   so something drawn over the target takes the click instead. False when the target is not showing or not
   what lies under the point (no click is made then), and when a modal box or list in front took the click, as
   it does a user's. */
bool click (juce::Component& target, juce::ModifierKeys heldKeys = {});

/** Types a key (with its Ctrl or Shift) into the window that holds the component, as X key press and
    release events: the command keys, the focused component and the buttons' shortcuts all hear it.
    Supports letters, digits, space, return, escape, tab and the arrow keys. Runs the message loop for
    a moment. */
bool pressKey (juce::Component& inWindow, const juce::KeyPress& key);

/** Asks the component's window to close, as the window manager's close button does. */
bool closeWindow (juce::Component& window);

/** The first showing component under the root (the root included), depth first, that matches. */
juce::Component* findShowing (juce::Component& root, const std::function<bool (juce::Component&)>& matches);

/** The first showing component of any window on the desktop that matches. */
juce::Component* findOnDesktop (const std::function<bool (juce::Component&)>& matches);

/** A showing button whose caption or tooltip is the text. */
juce::Button* findButton (juce::Component& root, const juce::String& captionOrTooltip);

/** A showing label whose text contains the text. */
juce::Label* findLabel (juce::Component& root, const juce::String& text);

/** Writes the component as drawn into a PNG file; false when it could not. */
bool saveSnapshot (juce::Component& component, const juce::File& file);

} // namespace test_support
