#pragma once

#include <functional>
#include <juce_graphics/juce_graphics.h>
#include <memory>
#include <vector>

namespace platform
{

/** Hears every press of a mouse button anywhere on the display (the wheel's steps aside), whichever
    program's window takes it, and tells whether it was the primary button as the user has mapped the
    buttons, where the pointer was and which windows lay under it.

    A window of another process embedded in ours (the web engine's) takes its clicks itself: the X
    server hands a button press to one program only, so the press is never seen by ours. The input
    extension's raw events are the exception: every program that asks for them on the root window
    gets each press. They say nothing of where it happened, so the pointer is asked for at once,
    together with the chain of windows under it from the top-level one down, as stacked on the
    screen. The watcher has an X connection of its own, read on the message thread; it hears
    nothing where there is no display or no input extension 2.2.

    Message thread only.
*/
class PointerClickWatcher
{
public:
    struct Click
    {
        /** On the screen, in the display's physical pixels. */
        juce::Point<int> position;

        /** The windows under the pointer, each a child of the one before, the top-level one first. */
        std::vector<unsigned long> windows;

        /** The button the user clicks with (the left one, or the right one of a left-handed mapping). */
        bool primary = false;
    };

    using Callback = std::function<void (const Click&)>;

    explicit PointerClickWatcher (Callback onClick);
    ~PointerClickWatcher();

    bool isWatching() const noexcept;

    /** Hands over, now, every press the display has already sent. A press is sent to every program
        at once, so whatever another program does about it comes later than its press here. */
    void readPending();

private:
    struct Connection;

    Callback callback;
    std::unique_ptr<Connection> connection;
    std::shared_ptr<PointerClickWatcher*> self = std::make_shared<PointerClickWatcher*> (this);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PointerClickWatcher)
};

} // namespace platform
