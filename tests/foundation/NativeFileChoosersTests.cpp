/*
 * Opens the framework's own file chooser in each mode and checks what comes back when it is
 * cancelled or dropped. Launch starts a chooser and keeps the returned handle together with the
 * answers; the tests then find the dialog as the current modal component and search it for its
 * browser. Answers arrive through the message loop, so the tests pump it before counting them.
 */
#include "foundation/dialogs/NativeFileChoosers.h"
#include "support/EnumPrinters.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{

using Mode = UI::FileChoosers::Mode;

// Searches depth first, beginning with the component itself, and returns the first browser found,
// or null if the tree has none.
juce::FileBrowserComponent* findBrowser (juce::Component& component)
{
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&component))
        return browser;

    for (auto* child : component.getChildren())
        if (auto* found = findBrowser (*child))
            return found;

    return nullptr;
}

/** Launches a chooser and counts its answers. */
struct Launch
{
    // The callback captures this object's address, so a Launch has to stay where it was made for
    // as long as its chooser can answer.
    Launch (UI::FileChoosers& choosers, Mode mode, const juce::File& start)
    {
        shown = choosers.launch ({mode, "Pick", start, "*.wav"},
                                 [this] (const juce::Array<juce::File>& files)
                                 {
                                     ++answers;
                                     chosen = files;
                                 });
    }

    // Gives null both when nothing is modal and when the modal component is of another kind.
    static juce::FileChooserDialogBox* dialog()
    {
        return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    }

    std::unique_ptr<UI::FileChoosers::Shown> shown;
    int answers = 0;
    // Starts with a placeholder file, so an empty answer can be told from no answer.
    juce::Array<juce::File> chosen{juce::File ("/not/answered")};
};

TEST (NativeFileChoosers, ShowTheFrameworksChooserInTheAskedModeAndAnswerACancelWithNothing)
{
    UI::NativeFileChoosers choosers;
    const auto start = test_support::getTemporaryHome();

    for (const auto mode : {Mode::openFile, Mode::openFiles, Mode::openFolder, Mode::saveFile})
    {
        SCOPED_TRACE ((int)mode);
        Launch launch (choosers, mode, start);

        auto* dialog = Launch::dialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Pick");
        auto* browser = findBrowser (*dialog);
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->isSaveMode(), mode == Mode::saveFile);
        EXPECT_EQ (browser->getRoot(), start);

        // Ending the modal state with 0 acts as a cancel. It must still give exactly one answer,
        // with an empty list.
        dialog->exitModalState (0);
        EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return launch.answers == 1; }));
        EXPECT_TRUE (launch.chosen.isEmpty());
    }
}

TEST (NativeFileChoosers, LettingTheChooserGoClosesItWithoutAnAnswer)
{
    UI::NativeFileChoosers choosers;
    Launch launch (choosers, Mode::openFolder, test_support::getTemporaryHome());
    ASSERT_NE (Launch::dialog(), nullptr);

    // The handle owns the open chooser: releasing it closes the dialog, and the callback is not
    // called, not even with an empty list.
    launch.shown.reset();
    test_support::pumpMessagesFor (50);

    EXPECT_EQ (Launch::dialog(), nullptr);
    EXPECT_EQ (launch.answers, 0);
}

} // namespace
