/*
 * Checks the separation panel against engine reports and the shown project, both written into a
 * model tree: five separation buttons, a status line, a progress bar and a menu button that is
 * animated while the engine works. makePanel() has to run before statusText() or animating(),
 * which dereference its panel. It builds the menu and hands it to the panel, whose menu button
 * shows and hides it. Reports, names and project changes take effect at once; clicks and the
 * menu's change message need the message queue pumped.
 */
#include "foundation/tree/Identifiers.h"
#include "support/CapturedAnalytics.h"
#include "support/EnumPrinters.h"
#include "support/ModelTreeFixture.h"
#include "support/TestEnvironment.h"
#include "support/ui/TextRoom.h"
#include "support/views/EngineReports.h"
#include "ui/LookAndFeelKovraStems.h"
#include "ui/languages/LanguageManager.h"
#include "ui/languages/LanguageTable.h"
#include "views/SeparationMenuView.h"
#include "views/SeparationView.h"

#include <gtest/gtest.h>

using test_support::EngineReport;

namespace
{
/** The separation panel and its menu on a model tree whose model and engine the test plays. */
class SeparationViewTest : public ::testing::Test
{
protected:
    SeparationViewTest()
    {
        tree.addProject (0, "Demo");
        tree.addProject (1, "Other");
        tree.setProjects ({0, 1});
    }

    // Each call replaces both the menu and the panel, so references from an earlier call dangle;
    // the loops over widths and languages fetch the view anew.
    UI::SeparationView& makePanel (int width = 1100, int height = 60)
    {
        menu = std::make_shared<UI::SeparationMenuView> (tree.rootHandle());
        panel = std::make_unique<UI::SeparationView> (tree.rootHandle(), menu);
        panel->setSize (width, height);
        return *panel;
    }

    void report (const EngineReport& r) { test_support::pushEngineReport (tree.engineNode(), r); }
    // An index of -1 stands for no project, as on the home screen.
    void showProject (int index) { tree.root.setProperty (ids::crtProject, index, nullptr); }
    juce::String statusText() const { return panel->getStatusLabel().getText(); }
    bool animating() const { return panel->isTimerRunning(); }

    // Members are destroyed from the last to the first: the panel, then the menu, then the tree
    // both were built on.
    test_support::ModelTreeFixture tree;
    std::shared_ptr<UI::SeparationMenuView> menu;
    std::unique_ptr<UI::SeparationView> panel;
};
} // namespace

TEST_F (SeparationViewTest, ShowsTheButtonsAsOneControlBesideTheMenuButtonAndTheStatus)
{
    auto& view = makePanel();
    EXPECT_EQ (view.getOptionsLabel().getText(), "Separation Options");
    EXPECT_EQ (statusText(), "Ready to process");

    const char* captions[] = {"4 Stems", "Acapella", "Backing", "Drums", "Bass"};
    // A connected edge is one shared with a neighbour: the first button has it only at the right,
    // the last only at the left, the three between at both.
    const int edges[] = {
        juce::Button::ConnectedOnRight, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
        juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight,
        juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, juce::Button::ConnectedOnLeft};

    for (int type = 0; type < 5; ++type)
    {
        auto& button = view.getSeparationButton (type);
        EXPECT_EQ (button.getButtonText(), captions[type]);
        EXPECT_EQ (button.getConnectedEdgeFlags(), edges[type]);
        EXPECT_EQ (button.getState(), UI::SeparationButton::noProject);
        EXPECT_NEAR (button.getWidth(), view.getSeparationButton (0).getWidth(), 1);
        EXPECT_GE (button.getWidth(), 50);
        EXPECT_LE (button.getWidth(), 100);
        EXPECT_EQ (button.getHeight(), 30);

        if (type > 0)
        {
            EXPECT_EQ (button.getX(), view.getSeparationButton (type - 1).getRight());
        }
    }

    // The buttons stand in the middle of the panel.
    EXPECT_NEAR (view.getSeparationButton (2).getBounds().getCentreX(), 550, 1);
}

TEST_F (SeparationViewTest, TheMenuRowTakesWhatIsLeftBesideTheButtons)
{
    struct Case
    {
        int width;
        double side;
    };

    // `side` is what five buttons of 100 leave at either side: (1100 - 500) / 2 = 300 and (975 -
    // 500) / 2 = 237.5. The status label then takes 235 and 172.5 pixels, the progress bar 227 and
    // 164.5; the tolerance of one takes up the halves.
    for (const auto c : {Case{1100, 300.0}, Case{975, 237.5}})
    {
        auto& view = makePanel (c.width, 60);
        EXPECT_EQ (view.getMenuButton().getWidth(), 50) << c.width;
        EXPECT_EQ (view.getMenuButton().getHeight(), 30) << c.width;
        EXPECT_NEAR (view.getStatusLabel().getWidth(), c.side - 65.0, 1.0) << c.width;
        EXPECT_NEAR (view.getProgressBar().getWidth(), c.side - 73.0, 1.0) << c.width;
        EXPECT_NEAR (view.getProgressBar().getHeight(), 7.5, 1.0) << c.width;
        EXPECT_LE (view.getProgressBar().getRight() - view.getMenuButton().getX(), (int)c.side) << c.width;
        EXPECT_EQ (view.getMenuButtonY(), view.getMenuButton().getY());
        EXPECT_EQ (view.getMenuButtonRight(), view.getMenuButton().getRight());
    }
}

TEST_F (SeparationViewTest, TheStatusLineAndTheAnimationFollowTheEngine)
{
    struct Step
    {
        const char* what;
        EngineReport report;
        const char* status;
        bool animating;
    };

    // The steps run in order on one panel, so each starts from what the previous one left. Waiting
    // for a sign-in wins even over a working engine and stops the animation. Otherwise a working
    // engine shows the text for its status (2 uploading, 4 processing, 5 downloading) with the
    // project's name, and an engine at rest is ready whatever status it last reported. Status 7
    // still animates, because the animation goes by working and waiting alone.
    const Step steps[] = {
        {"a job starts uploading", {0, 0, 0.25, 3, 2, true, false}, "Uploading | Demo", true},
        {"it is processed", {0, 1, 0.5, 3, 4, true, false}, "Processing | Demo", true},
        {"the engine needs a sign-in", {0, 1, 0.5, 3, 1, true, true}, "Log In needed", false},
        {"the job stops while it waits", {0, 1, 0.5, 3, 1, false, true}, "Log In needed", false},
        {"nothing to do", {0, 1, 0.5, 3, 1, false, false}, "Ready to process", false},
        {"a job of the other project", {1, 0, 0.75, 0, 5, true, false}, "Downloading | Other", true},
        {"it failed while working", {1, 0, 0.75, 0, 7, true, false}, "", true},
        {"the engine is idle again", {1, 0, 0.75, 0, 7, false, false}, "Ready to process", false},
    };

    makePanel();

    for (const auto& step : steps)
    {
        report (step.report);
        EXPECT_EQ (statusText(), step.status) << step.what;
        EXPECT_EQ (animating(), step.animating) << step.what;
        EXPECT_DOUBLE_EQ (panel->getProgress(), step.report.progression) << step.what;
    }
}

TEST_F (SeparationViewTest, TheMenuButtonAnimatesFromTheFirstFrameAndStopsOnTheIcon)
{
    auto& view = makePanel();
    // Image equality in JUCE means the same shared pixel data, so this copy can later show whether
    // the very icon is back.
    const auto icon = view.getMenuButton().getNormalImage();

    report ({0, 0, 0.1, 0, 2, true, false});
    EXPECT_EQ (view.getFrameIndex(), 0);

    // Calls the timer's handler by hand instead of waiting. Each call moves on one frame, so 181
    // calls lead from 0 through 180 and back to 0.
    for (int i = 0; i < 181; ++i)
        view.timerCallback();

    EXPECT_EQ (view.getFrameIndex(), 0) << "a cycle has 181 frames";
    view.timerCallback();
    EXPECT_FALSE (view.getMenuButton().getNormalImage() == icon);
    EXPECT_EQ (view.getMenuButton().getNormalImage().getWidth(), 22);

    report ({0, 0, 0.1, 0, 2, false, false});
    EXPECT_TRUE (view.getMenuButton().getNormalImage() == icon);
    EXPECT_FALSE (view.isTimerRunning());
}

TEST_F (SeparationViewTest, ANewNameOfTheShownJobsProjectShowsAtOnce)
{
    makePanel();
    report ({0, 0, 0.1, 0, 4, true, false});
    ASSERT_EQ (statusText(), "Processing | Demo");

    tree.projectNode (1).setProperty (ids::projectName, "Renamed other", nullptr);
    EXPECT_EQ (statusText(), "Processing | Demo");

    tree.projectNode (0).setProperty (ids::projectName, "Demo (live)", nullptr);
    EXPECT_EQ (statusText(), "Processing | Demo (live)");
}

TEST_F (SeparationViewTest, TheButtonsServeTheShownProjectAndTheMenuButtonOpensTheMenu)
{
    test_support::CapturedAnalytics analytics;
    auto& view = makePanel();
    auto& menuButton = view.getMenuButton();
    EXPECT_FALSE (menuButton.isEnabled());
    EXPECT_TRUE (menuButton.getClickingTogglesState());
    EXPECT_EQ (menuButton.getTooltip(), "Separation Menu");

    showProject (1);
    EXPECT_TRUE (menuButton.isEnabled());
    EXPECT_EQ (view.getSeparationButton (0).getState(), UI::SeparationButton::launchable);

    menuButton.triggerClick();
    test_support::pumpMessagesFor (30);
    EXPECT_TRUE (menu->isVisible());
    EXPECT_TRUE (menuButton.getToggleState());

    menuButton.triggerClick();
    test_support::pumpMessagesFor (30);
    EXPECT_FALSE (menu->isVisible());

    // The menu closed itself after a press elsewhere: the button goes off without another event.
    menuButton.triggerClick();
    test_support::pumpMessagesFor (30);
    ASSERT_TRUE (menu->isVisible());
    // Imitates the menu closing itself: it is hidden without the button, and the change message is
    // what tells the panel to switch the button off.
    menu->setVisible (false);
    menu->sendChangeMessage();
    test_support::pumpMessagesFor (30);
    EXPECT_FALSE (menuButton.getToggleState());

    // Three clicks give three events, and the menu closing itself adds none. A wrong count stops
    // the test before the loop indexes the events.
    ASSERT_EQ (analytics.events.size(), 3u);

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (analytics.events[i].name, "button_separation_menu");
        EXPECT_EQ (analytics.events[i].parameters["ButtonState"], i == 1 ? "Off" : "On");
    }

    // Back home, the buttons serve nothing and the menu button is off limits.
    showProject (-1);
    EXPECT_FALSE (menuButton.isEnabled());
    EXPECT_EQ (view.getSeparationButton (0).getState(), UI::SeparationButton::noProject);
}

TEST_F (SeparationViewTest, AMenuThatIsGoneLeavesTheButtonOnlyToggling)
{
    auto& view = makePanel();
    // The menu button is disabled without a project, and a disabled button ignores triggerClick().
    showProject (0);
    menu.reset();

    view.getMenuButton().triggerClick();
    test_support::pumpMessagesFor (30);
    EXPECT_TRUE (view.getMenuButton().getToggleState());
}

TEST_F (SeparationViewTest, TranslatedCaptionsShrinkToFitTheirButtonsInsteadOfBeingCut)
{
    UI::LookAndFeelKovraStems lookAndFeel;
    LanguageManager languages;

    for (const auto language : {language_ids::spanish, language_ids::japanese})
    {
        languages.applyLanguage (language);
        auto& view = makePanel();
        view.setLookAndFeel (&lookAndFeel);
        showProject (0);

        for (int type = 0; type < 5; ++type)
        {
            auto& button = view.getSeparationButton (type);
            SCOPED_TRACE (button.getButtonText());
            ASSERT_EQ (button.getState(), UI::SeparationButton::launchable) << "light text on a dark button";

            // The columns holding text: a cut caption runs into the button's edges.
            const auto image = button.createComponentSnapshot (button.getLocalBounds());
            // -1 means that no bright pixel was found. It fails the check on the first column
            // below, so a button without visible text does not pass.
            int firstColumn = -1, lastColumn = -1;

            // Columns are scanned from left to right, so the first hit stays and the last one is
            // overwritten until the end. In a button 100 wide the text has to lie within columns 2
            // to 97.
            for (int x = 0; x < image.getWidth(); ++x)
                for (int y = 0; y < image.getHeight(); ++y)
                    if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                    {
                        firstColumn = firstColumn < 0 ? x : firstColumn;
                        lastColumn = x;
                    }

            EXPECT_GT (firstColumn, 1);
            EXPECT_LT (lastColumn, image.getWidth() - 2);
        }

        // The look and feel is local to the test, while the panel belongs to the fixture and lives
        // longer, so it has to be detached.
        view.setLookAndFeel (nullptr);
    }

    // The mappings are global to the process; without this, later tests would see translated
    // texts.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

// A type name longer in translation than the English ones widens the buttons instead of being drawn
// smaller than its neighbours ("Acompa\u00f1amiento" in Spanish), and every other text of the panel has
// room too.
TEST_F (SeparationViewTest, EveryCaptionShowsWholeAtItsSizeInEveryLanguage)
{
    UI::LookAndFeelKovraStems lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    LanguageManager languages;

    for (const auto language : {language_ids::english, language_ids::spanish, language_ids::japanese})
    {
        SCOPED_TRACE (language);
        languages.applyLanguage (language);
        auto& view = makePanel();
        showProject (0);
        view.resized();

        EXPECT_EQ (test_support::textsWithoutRoom (view).joinIntoString ("; "), "");
    }

    // The panel goes while its look and feel is still alive; the global settings are then put back
    // before the local objects behind them are destroyed.
    panel.reset();
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
