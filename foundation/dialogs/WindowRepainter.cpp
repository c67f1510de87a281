#include "foundation/dialogs/WindowRepainter.h"

namespace UI
{

namespace
{
/** Often enough that no one sees the leftover, seldom enough to cost nothing. */
constexpr int checkIntervalMs = 50;
} // namespace

WindowRepainter::WindowRepainter() : windowCount (juce::ComponentPeer::getNumPeers())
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
    const auto count = juce::ComponentPeer::getNumPeers();

    if (count < windowCount)
        repaintAllSoon();

    windowCount = count;
}

} // namespace UI
