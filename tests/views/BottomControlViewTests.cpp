/*
 * Drives the project tab bar from both sides: the tests write properties on a model tree and look
 * at the tabs, or send mouse events to the tabs and look at what was written back. The view does
 * not open or close projects itself; it writes the shown project and the list of projects to
 * close, or invokes the import command, and the test plays the model that answers. Tab positions
 * and project indices are different numbers: home is tab 0, listed projects follow from tab 1 and
 * "+" comes last. Some reactions are immediate, others arrive as change messages that must be
 * pumped first.
 */
#include "foundation/tree/Identifiers.h"
#include "support/ComponentProbe.h"
#include "support/ModelTreeFixture.h"
#include "support/RecordingCommandTarget.h"
#include "support/TestEnvironment.h"
#include "views/BottomControlView.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
using Invocation = juce::ApplicationCommandTarget::InvocationInfo;

/** The project tabs on a model tree whose model the test plays. */
class BottomControlViewTest : public ::testing::Test
{
protected:
    // Builds a new view on the current tree, replacing the one from an earlier call. Project nodes
    // and properties already in the tree are picked up during construction; later ones reach the
    // view as tree changes.
    UI::BottomControlView& makeTabs()
    {
        tabs = std::make_unique<UI::BottomControlView> (tree.rootHandle());
        tabs->setSize (1100, 30);
        return *tabs;
    }

    /** Opens projects the way the model controller does: nodes first, then "projects", then "crt_project". */
    void openProjects (const juce::Array<int>& indices, int shown)
    {
        // Existing nodes are kept, so a test may list the same project again without creating a
        // second node for it.
        for (const auto index : indices)
            if (! tree.root.getChildWithName (juce::String (index) + "_project").isValid())
                tree.addProject (index, "Song " + juce::String (index));

        // The list goes before the shown project, so that the tab exists by the time it has to be
        // selected.
        tree.setProjects (indices);
        tree.root.setProperty (ids::crtProject, shown, nullptr);
    }

    juce::StringArray tabNames() const { return tabs->getTabNames(); }
    int crtProject() const { return (int)tree.root[ids::crtProject]; }
    juce::Array<int> toClose() const { return KovraValueTree::getIntArray (tree.root, ids::projectsToClose); }

    /** A press and a release of the left button on a component, as its own callbacks get them. */
    static void clickOn (juce::Component& component)
    {
        // The callbacks are called directly, without a window or hit testing, so a component need
        // not be visible or on the desktop to be clicked.
        const auto event = test_support::mouseEventAt (component, component.getLocalBounds().getCentre());
        component.mouseDown (event);
        component.mouseUp (event);
    }

    /** Lets the change messages of a click arrive (cross to tab button to tabs). */
    static void deliverChangeMessages() { test_support::pumpMessagesFor (50); }

    // Declared before the view, so it is destroyed after it and the tree outlives the view that
    // was built on it.
    test_support::ModelTreeFixture tree;
    std::unique_ptr<UI::BottomControlView> tabs;
};
} // namespace

TEST_F (BottomControlViewTest, StartsWithHomeAndPlusAndFollowsTheProjectsInListOrder)
{
    auto& view = makeTabs();
    EXPECT_EQ (tabNames(), juce::StringArray ({"home", "+"}));
    EXPECT_EQ (view.getCurrentTabIndex(), 0);
    EXPECT_NE (view.getHomeButton(), nullptr);
    EXPECT_NE (view.getAddButton(), nullptr);

    openProjects ({0}, 0);
    EXPECT_EQ (tabNames(), juce::StringArray ({"home", "Song 0", "+"}));
    EXPECT_EQ (view.getCurrentTabIndex(), 1);
    EXPECT_TRUE (view.getProjectTabButton (1)->getActive());

    // A model that shows the home page again (after a failed import) selects the home tab.
    tree.root.setProperty (ids::crtProject, -1, nullptr);
    EXPECT_EQ (view.getCurrentTabIndex(), 0);
    EXPECT_FALSE (view.getProjectTabButton (1)->getActive());
}

TEST_F (BottomControlViewTest, AttachBuildsTheTabsOfTheListedProjectsAndSelectsTheShownOne)
{
    // Covers both starting states: -1 shows home, and project 2 is found in tab 2 because home and
    // "First" come before it.
    for (const auto shown : {-1, 2})
    {
        // Starts again from an empty tree. The view of the previous round is already gone, as it
        // is reset at the end of the loop body.
        tree = {};
        tree.addProject (0, "First");
        tree.addProject (2, "Third");
        tree.setProjects ({0, 2});
        tree.root.setProperty (ids::crtProject, shown, nullptr);

        auto& view = makeTabs();
        EXPECT_EQ (tabNames(), juce::StringArray ({"home", "First", "Third", "+"}));
        EXPECT_EQ (view.getCurrentTabIndex(), shown == 2 ? 2 : 0);
        // Takes a project index and returns a tab position, or -1 for a project without a tab,
        // such as 1 here.
        EXPECT_EQ (view.findProjectTab (2), 2);
        EXPECT_EQ (view.findProjectTab (1), -1);
        tabs.reset();
    }
}

TEST_F (BottomControlViewTest, ARemovedCurrentTabHandsTheSelectionToItsNeighbour)
{
    auto& view = makeTabs();
    openProjects ({0, 2}, 2);
    ASSERT_EQ (view.getCurrentTabIndex(), 2);

    // The last project tab goes: the previous one is selected and written as the shown project.
    tree.setProjects ({0});
    EXPECT_EQ (tabNames(), juce::StringArray ({"home", "Song 0", "+"}));
    EXPECT_EQ (view.getCurrentTabIndex(), 1);
    // The view itself wrote this 0: the tree still held 2 when the tab of project 2 was removed.
    EXPECT_EQ (crtProject(), 0);

    // The only project tab goes: home is selected and nothing is written.
    tree.setProjects ({});
    EXPECT_EQ (tabNames(), juce::StringArray ({"home", "+"}));
    EXPECT_EQ (view.getCurrentTabIndex(), 0);
    // The 0 left from the step before shows that nothing was written; selecting home by a click
    // would write -1.
    EXPECT_EQ (crtProject(), 0);

    // Tabs keep their order; a new project goes before "+".
    openProjects ({0, 3, 5}, 5);
    // The node, which carries the name, is added before the list mentions project 7. The new list
    // then drops 3 and adds 7 in a single change.
    tree.addProject (7, "Song 7");
    tree.setProjects ({0, 5, 7});
    EXPECT_EQ (tabNames(), juce::StringArray ({"home", "Song 0", "Song 5", "Song 7", "+"}));
}

TEST_F (BottomControlViewTest, PressesAndReleasesBecomeRequestsToTheModel)
{
    // Stands in for the application as the receiver of the import command and records the calls,
    // so no import takes place.
    test_support::RecordingCommandTarget commands{CommandIDs::importAudioFile};
    auto& view = makeTabs();
    openProjects ({0, 1}, 1);

    // A press alone is enough to switch project: there is no release and no message pumping before
    // the expectations, and tab 1 leads to project 0.
    view.getProjectTabButton (1)->mouseDown (
        test_support::mouseEventAt (*view.getProjectTabButton (1), {60, 15}));
    EXPECT_EQ (view.getCurrentTabIndex(), 1);
    EXPECT_EQ (crtProject(), 0);
    EXPECT_TRUE (view.getProjectTabButton (1)->getActive());
    EXPECT_FALSE (view.getProjectTabButton (2)->getActive());

    // Home is a full click, and its effect is checked only after the change messages have been
    // delivered. It is reported to the model as project -1.
    clickOn (*view.getHomeButton());
    deliverChangeMessages();
    EXPECT_EQ (crtProject(), -1);
    EXPECT_EQ (view.getCurrentTabIndex(), 0);
    EXPECT_FALSE (view.getProjectTabButton (1)->getActive());

    clickOn (*view.getAddButton());
    deliverChangeMessages();
    // Stops the test here if the command did not arrive, since the next lines index the first
    // record.
    ASSERT_EQ (commands.records.size(), 1u);
    EXPECT_EQ (commands.records[0].id, CommandIDs::importAudioFile);
    EXPECT_EQ (commands.records[0].method, Invocation::direct);
    EXPECT_EQ (view.getCurrentTabIndex(), 0) << "the \"+\" tab is never selected by a click";
}

TEST_F (BottomControlViewTest, ACloseCrossListsItsProjectOnceAndAnyAnswerHidesTheCrosses)
{
    auto& view = makeTabs();
    openProjects ({0, 4}, 4);
    // Project 4 is second in the list, so its cross is on tab 2. The reference stays usable
    // because that tab is kept through the whole test.
    auto& cross = view.getProjectTabButton (2)->getCloseButton();

    // Entering the tab, not the cross itself, is what makes the cross appear.
    view.getProjectTabButton (2)->mouseEnter (
        test_support::mouseEventAt (*view.getProjectTabButton (2), {80, 15}));
    EXPECT_TRUE (cross.isShown());

    clickOn (cross);
    deliverChangeMessages();
    // This constructor makes an array with the single element 4, not one of four elements.
    EXPECT_EQ (toClose(), juce::Array<int> (4));

    clickOn (cross); // again, before the model answered
    deliverChangeMessages();
    EXPECT_EQ (toClose(), juce::Array<int> (4));

    // Emptying the list is how the model answers, whether or not the project was closed, and it is
    // what hides the cross.
    KovraValueTree::setIntArray (tree.root, ids::projectsToClose, {});
    EXPECT_FALSE (cross.isShown());

    // The user kept the project: the tab stays.
    tree.setProjects ({0, 4});
    EXPECT_EQ (view.findProjectTab (4), 2);
}

TEST_F (BottomControlViewTest, ANewCrossDrawsNothingForItsFirstMoments)
{
    auto& view = makeTabs();
    openProjects ({0}, 0);
    auto& cross = view.getProjectTabButton (1)->getCloseButton();
    const auto enter = test_support::mouseEventAt (cross, {10, 15});
    // Hovering comes first because the dark cross looked for at the end belongs to the hovered
    // state.
    cross.mouseEnter (enter);
    ASSERT_TRUE (cross.isHovered());

    const auto now = juce::Time::currentTimeMillis();
    // The 10 x 10 square sits in the middle of the 20 x 30 button: 5 px at the left and right, 10
    // px above and below.
    const juce::Rectangle<int> square (5, 10, 10, 10);
    // A creation time one minute ahead keeps the button in its quiet period however slowly the
    // test runs. All 20 x 30 = 600 pixels must then be fully transparent, even though the mouse is
    // over it.
    cross.setCreationTime (now + 60000);
    EXPECT_EQ (test_support::countPixels (test_support::snapshotOf (cross), cross.getLocalBounds(),
                                          juce::Colours::transparentBlack),
               20 * 30);

    // Moves the creation back by exactly the quiet period, so it has ended by the time the
    // snapshot is taken.
    cross.setCreationTime (now - UI::TabCloseButton::quietPeriodMs);
    const auto image = test_support::snapshotOf (cross);
    EXPECT_TRUE (test_support::hasColour (image, 6, 19, juce::Colour (0xff808080))) << "the square behind";
    // The square's grey is 128 per channel and the cross's is 64, a distance of 64 against the
    // tolerance of 30, so the square is not counted as part of the cross.
    EXPECT_GT (test_support::countPixels (image, square, juce::Colour (0xff404040), 30), 10)
        << "the hovered cross";
}

TEST_F (BottomControlViewTest, ModifiedMarkerFollowsTheNameAndStaysInsideALongTab)
{
    auto& view = makeTabs();
    openProjects ({0}, 0);
    auto* button = view.getProjectTabButton (1);
    EXPECT_FALSE (button->getModifiedLabel().isVisible());

    tree.projectNode (0).setProperty (ids::statusChanged, true, nullptr);
    deliverChangeMessages();
    ASSERT_TRUE (button->getModifiedLabel().isVisible());

    const auto area = button->getTextArea();
    // The width is measured with the title's own font and rounded up, so the expected position
    // does not depend on the installed fonts.
    const auto nameWidth = (int)std::ceil (button->getTitleLabel().getFont().getStringWidthFloat ("Song 0"));
    // The marker starts 5 px after the end of the name, is 15 px wide and takes the full height of
    // the text area.
    EXPECT_EQ (button->getModifiedLabel().getBounds(),
               juce::Rectangle<int> (area.getX() + nameWidth + 5, area.getY(), 15, area.getHeight()));
    EXPECT_EQ (button->getTooltip(), "Song 0");
    EXPECT_EQ (button->getModifiedLabel().getText(), "*");

    tree.projectNode (0).setProperty (ids::projectName, "A name far too long for a tab of its size", nullptr);
    deliverChangeMessages();
    EXPECT_EQ (tabNames()[1], "A name far too long for a tab of its size");
    EXPECT_EQ (button->getWidth(), 150);
    // Following the long name would put the marker outside the tab, so it stops 10 px before the
    // end of the text area. Being 15 px wide it starts 25 px before that end, and the title has to
    // finish by there.
    EXPECT_EQ (button->getModifiedLabel().getRight(), area.getRight() - 10);
    EXPECT_LE (button->getTitleLabel().getRight(), button->getModifiedLabel().getX());
    // The tooltip carries the full name, which matters once the title has no room for it.
    EXPECT_EQ (button->getTooltip(), "A name far too long for a tab of its size");

    tree.projectNode (0).setProperty (ids::statusChanged, false, nullptr);
    deliverChangeMessages();
    EXPECT_FALSE (button->getModifiedLabel().isVisible());
}

TEST_F (BottomControlViewTest, TabsKeepTheirLengthAndTheOverflowMenuCanAskForAnImport)
{
    test_support::RecordingCommandTarget commands{CommandIDs::importAudioFile};
    auto& view = makeTabs();
    juce::Array<int> many;

    // Ten tabs of 150 px need 1500 px, more than the 1100 px of the view, so some cannot be shown.
    for (int i = 0; i < 10; ++i)
        many.add (i);

    openProjects (many, 0);

    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ (view.getProjectTabButton (i)->getBestTabLength (30), 150);

    // Never shrunk; the framework spreads the tabs that fit up to its overflow button.
    EXPECT_GE (view.getProjectTabButton (1)->getWidth(), 150);
    // Equal widths show that spare room is shared out, not given to one tab.
    EXPECT_EQ (view.getProjectTabButton (2)->getWidth(), view.getProjectTabButton (1)->getWidth());
    EXPECT_FALSE (view.getProjectTabButton (10)->isVisible()) << "offered in the overflow menu";

    // Choosing "+" in the overflow menu selects it like any other entry.
    view.setCurrentTabIndex (view.getNumTabs() - 1);
    deliverChangeMessages();
    // One selection must lead to exactly one command, as a click on "+" does.
    ASSERT_EQ (commands.records.size(), 1u);
    EXPECT_EQ (commands.records[0].id, CommandIDs::importAudioFile);
}

TEST_F (BottomControlViewTest, AFinishedSeparationShowsTheCompletedBubbleAboveItsTab)
{
    auto& view = makeTabs();
    openProjects ({1, 3}, 3);
    auto window = std::make_unique<juce::Component>();
    // Placed 400 px down the screen, which leaves room for the bubble above the tabs.
    window->setBounds (100, 400, 1100, 30);
    window->addAndMakeVisible (view);
    // The window needs to be on the desktop for the screen positions compared below to mean
    // anything.
    window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window->setVisible (true);

    EXPECT_EQ (UI::BottomControlView::completionText (1), "Acapella Completed");

    // Project 3 is second in the list, so the bubble belongs to tab 2. It is expected at once,
    // without pumping messages.
    tree.projectNode (3).setProperty (ids::separationCreated, 1, nullptr);
    auto& bubble = view.getCompletionBubble();
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_TRUE (bubble.isOnDesktop());
    const auto styleFlags = bubble.getPeer()->getStyleFlags();
    EXPECT_NE (styleFlags & juce::ComponentPeer::windowIsTemporary, 0);
    // A bubble that ignores key presses leaves the keyboard with the window the user is working
    // in.
    EXPECT_NE (styleFlags & juce::ComponentPeer::windowIgnoresKeyPresses, 0);
    const auto tab = view.getProjectTabButton (2)->getScreenBounds();
    const auto shown = bubble.getScreenBounds();
    EXPECT_LT (shown.getCentreY(), tab.getY()) << "above the tab";
    EXPECT_TRUE (shown.getHorizontalRange().contains (tab.getCentreX())) << "pointing at it";

    // A project without a tab gets no bubble.
    bubble.setVisible (false);
    tree.addProject (8, "Closed");
    tree.projectNode (8).setProperty (ids::separationCreated, 0, nullptr);
    EXPECT_FALSE (bubble.isVisible());

    // The fixture owns the view and the window only displays it, so it is taken out before the
    // window is destroyed.
    window->removeChildComponent (&view);
}
