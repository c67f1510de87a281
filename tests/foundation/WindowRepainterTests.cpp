#include "foundation/dialogs/WindowRepainter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
/** A window of the program that counts its paints. */
struct CountingWindow final : juce::Component
{
    CountingWindow (juce::Rectangle<int> bounds)
    {
        setBounds (bounds);
        setOpaque (true);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkgrey);
        ++paints;
    }

    void show()
    {
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setVisible (true);
    }

    int paints = 0;
};
} // namespace

// Switching between two menus of the menu bar closes one window and opens another within the same moment;
// the new one's peer may even take the closed one's place in memory. The close is seen all the same, and
// every window is repainted: what the closed one covered must not stay on the screen.
TEST (WindowRepainter, AWindowClosedAsAnotherOpensRepaintsTheRest)
{
    // The menus lie beside the main window, not over it: the server's exposure of what a closed menu
    // uncovered cannot repaint the main window, only the repainter can.
    CountingWindow main ({0, 0, 300, 200}), firstMenu ({400, 20, 80, 60}), secondMenu ({520, 20, 80, 60});
    main.show();
    firstMenu.show();

    const UI::WindowRepainter repainter;
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return main.paints > 0; }));

    // The repainter has looked at the windows on screen (it looks every 50 ms) before one closes.
    test_support::pumpMessagesFor (200);
    main.paints = 0;

    firstMenu.removeFromDesktop();
    secondMenu.show();
    EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return main.paints > 0; }))
        << "the main window was not repainted after the first menu closed";
}
