#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

namespace UI
{

/** Repaints the program's windows when one of its windows closes (a menu, a file chooser, a question).

    The framework's windows on this platform can miss the expose events that a closed window leaves:
    read into the display connection's queue while the framework waited for another event, they wait
    there for the next input, and until then what the closed window covered still shows it. Whenever
    a window of the program leaves the screen, every window is repainted. Message thread only.
*/
class WindowRepainter final : private juce::Timer
{
public:
    WindowRepainter();
    ~WindowRepainter() override;

private:
    /** Repaints every window of the program once the messages posted before have been handled (so
        after a window that is closing has gone). */
    static void repaintAllSoon();

    void timerCallback() override;

    std::vector<juce::uint32> windows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowRepainter)
};

} // namespace UI
