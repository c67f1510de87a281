#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{

/** An invisible window laid over part of one of the program's windows that takes the clicks meant for
    what lies under it and hands them to that window instead.

    A window of another process embedded in ours (the web engine's) takes its clicks itself, whatever
    the framework thinks of its window's state: behind an open menu or box it would still follow links
    and take the keyboard focus, which closes the menu as if the program had lost the focus. A press on
    the shield reaches the framework's window, which treats it as any press on it while a menu or a box
    is open. Nothing is drawn: the shield has no pixels of its own. Message thread only.
*/
class InputShield
{
public:
    InputShield() = default;
    ~InputShield();

    /** Lays the shield over the area of the component, which must be on a window of the program's. */
    void cover (juce::Component& component);

    /** Takes the shield away; the area under it takes its clicks again. */
    void remove();

    bool isCovering() const noexcept { return shield != 0; }

private:
    unsigned long shield = 0;
    unsigned long parent = 0;
    juce::Rectangle<int> coveredArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputShield)
};

} // namespace platform
