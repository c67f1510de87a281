#include "foundation/dialogs/WindowRepainter.h"

#include <algorithm>

namespace UI
{

namespace
{
/** Often enough that no one sees the leftover, seldom enough to cost nothing. */
constexpr int checkIntervalMs = 50;

/** The program's windows on screen, by their peers' ids: a closing window may be hidden and kept, not
    destroyed, and a window made where a closed one was freed may have its address, never its id. */
std::vector<juce::uint32> shownWindows()
{
    std::vector<juce::uint32> shown;

    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i);
            peer != nullptr && peer->getComponent().isShowing())
            shown.push_back (peer->getUniqueID());

    return shown;
}
} // namespace

WindowRepainter::WindowRepainter() : windows (shownWindows())
{
    JUCE_ASSERT_MESSAGE_THREAD
    startTimer (checkIntervalMs);
}

WindowRepainter::~WindowRepainter()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();
}

void WindowRepainter::repaintAllSoon()
{
    juce::MessageManager::callAsync (
        []
        {
            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* window = desktop.getComponent (i))
                    window->repaint();
        });
}

void WindowRepainter::timerCallback()
{
    // Compared window by window: a question often opens as the window before it closes.
    auto shown = shownWindows();
    const auto closed = std::any_of (
        windows.begin(), windows.end(),
        [&] (auto window) { return std::find (shown.begin(), shown.end(), window) == shown.end(); });

    if (closed)
        repaintAllSoon();

    windows = std::move (shown);
}

} // namespace UI
