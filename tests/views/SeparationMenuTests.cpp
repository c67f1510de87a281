/*
 * Drives the separation menu through the model tree it is built on: tests write pending
 * separations, project names and engine reports, then read the resulting entries, labels, bounds
 * and cancel requests. makeMenu() has to run before list(), listed() or item(), which dereference
 * the menu it creates. Changes to the tree show at once, while clicks are finished from the
 * message queue, so click tests pump messages before checking. Cancelling goes through the tree
 * too: the menu writes a request, and an entry leaves when its project's pending list changes.
 */
#include "foundation/tree/Identifiers.h"
#include "support/CapturedAnalytics.h"
#include "support/ComponentProbe.h"
#include "support/ModelTreeFixture.h"
#include "support/TestEnvironment.h"
#include "support/views/EngineReports.h"
#include "support/views/ProjectRequests.h"
#include "views/SeparationMenuView.h"

#include <gtest/gtest.h>

namespace
{
/** The separation menu on a model tree whose projects and engine the test plays. */
class SeparationMenuTest : public ::testing::Test
{
protected:
    SeparationMenuTest()
    {
        tree.addProject (0, "First song");
        tree.addProject (1, "Second song");
        tree.setProjects ({0, 1});
    }

    UI::SeparationMenuView& makeMenu()
    {
        menu = std::make_unique<UI::SeparationMenuView> (tree.rootHandle());
        menu->setSize (UI::SeparationMenuView::width, UI::SeparationMenuView::height);
        return *menu;
    }

    UI::SeparationMenu& list() { return menu->getSeparationList(); }

    // Replaces the project's whole list: a type missing from `types` loses its entry, and an empty
    // array removes all entries of that project.
    void setPending (int project, const juce::Array<int>& types)
    {
        KovraValueTree::setIntArray (tree.projectNode (project), ids::pendingSeparation, types);
    }

    /** The list's entries as (project, type) pairs, in order. */
    std::vector<std::pair<int, int>> listed()
    {
        std::vector<std::pair<int, int>> pairs;

        for (const auto& entry : list().getEntries())
            pairs.emplace_back (entry.projectIndex, entry.separationType);

        return pairs;
    }

    UI::SeparationMenuItem& item (size_t index) { return *list().getEntries().at (index).item; }

    // Declared before the menu, so the menu is destroyed first, while the tree behind its handle
    // still exists.
    test_support::ModelTreeFixture tree;
    std::unique_ptr<UI::SeparationMenuView> menu;
};

using Pairs = std::vector<std::pair<int, int>>;
} // namespace

TEST_F (SeparationMenuTest, ListsEachPendingSeparationWithASeparatorBetweenItems)
{
    makeMenu();

    setPending (0, {0});
    EXPECT_EQ (listed(), (Pairs{{0, 0}}));
    // An entry takes 67 pixels: one gives 67, two give 134.
    EXPECT_EQ (list().getHeight(), 67);
    EXPECT_EQ (item (0).getNameLabel().getText(), "First song");
    EXPECT_EQ (item (0).getDetailLabel().getText(), "4 Stems | Waiting");
    EXPECT_EQ (item (0).getY(), 1);

    setPending (0, {0, 3});
    EXPECT_EQ (listed(), (Pairs{{0, 0}, {0, 3}}));
    EXPECT_EQ (list().getHeight(), 134);
    EXPECT_EQ (list().getNumLines(), 2);
    EXPECT_EQ (item (1).getDetailLabel().getText(), "Drums | Waiting");
    EXPECT_EQ (item (1).getY() - item (0).getBottom(), 2) << "a separator between the items";

    setPending (0, {3});
    EXPECT_EQ (listed(), (Pairs{{0, 3}}));
    EXPECT_EQ (list().getHeight(), 67);
    EXPECT_EQ (list().getNumLines(), 1) << "no stray separator";
    EXPECT_EQ (list().getNumChildComponents(), 2);

    // A type listed twice keeps one item; another project's items are left alone.
    setPending (1, {2, 2});
    setPending (0, {});
    EXPECT_EQ (listed(), (Pairs{{1, 2}}));
}

TEST_F (SeparationMenuTest, ItemsFollowTheirProjectsNameAndTheEnginesReportsOnTheirJob)
{
    makeMenu();
    setPending (0, {0});
    setPending (1, {3});

    tree.projectNode (1).setProperty (ids::projectName, "Renamed", nullptr);
    EXPECT_EQ (item (0).getNameLabel().getText(), "First song");
    EXPECT_EQ (item (1).getNameLabel().getText(), "Renamed");

    // The report says project 1, one more job pending, progress 0.5, type 3, status 4, working and
    // not waiting. Project and type pick the entry {1, 3}, so item 0 keeps its waiting text and
    // zero progress.
    test_support::pushEngineReport (tree.engineNode(), {1, 1, 0.5, 3, 4, true, false});
    EXPECT_EQ (item (1).getDetailLabel().getText(), "Drums | Processing");
    EXPECT_DOUBLE_EQ (item (1).getProgress(), 0.5);
    EXPECT_EQ (item (0).getDetailLabel().getText(), "4 Stems | Waiting");
    EXPECT_DOUBLE_EQ (item (0).getProgress(), 0.0);

    // A failed job shows no status until its project takes it off the list.
    test_support::pushEngineReport (tree.engineNode(), {1, 1, 0.5, 3, 7, true, false});
    EXPECT_EQ (item (1).getDetailLabel().getText(), "");
}

TEST_F (SeparationMenuTest, TheHeaderSumsUpTheEngine)
{
    struct Case
    {
        bool waiting;
        bool working;
        int pending;
        const char* header;
    };

    // The count is the pending jobs plus the running one, so 0 pending gives 1 with the singular
    // and 2 pending give 3. Waiting for a login outranks the count, but only while working is
    // true; without work the header says that nothing runs, waiting or not.
    const Case cases[] = {
        {false, true, 0, "Processing - 1 Separation remaining"},
        {false, true, 2, "Processing - 3 Separations remaining"},
        {true, true, 2, "Waiting for the user to log in"},
        {true, false, 0, "No Separation Currently Running"},
        {false, false, 0, "No Separation Currently Running"},
    };

    auto& view = makeMenu();
    EXPECT_EQ (view.getHeaderLabel().getText(), "No Separation Currently Running");

    for (const auto& c : cases)
    {
        test_support::pushEngineReport (tree.engineNode(), {0, c.pending, 0.0, 0, 2, c.working, c.waiting});
        EXPECT_EQ (view.getHeaderLabel().getText(), c.header)
            << "pending " << c.pending << ", working " << std::boolalpha << c.working << ", waiting "
            << c.waiting;
    }
}

TEST_F (SeparationMenuTest, LaysOutTheListBetweenTwoLinesWithCancelAllAtTheRight)
{
    auto& view = makeMenu();
    // Header, line, list, line, "Cancel All": 217 pixels of the 230, in the middle.
    const auto viewport = view.getViewport().getBounds();
    // The view is 500 wide and keeps 10 free at either side: 10 + 480 + 10. The viewport's 134
    // pixels hold two entries of 67.
    EXPECT_EQ (viewport.getX(), 10);
    EXPECT_EQ (viewport.getWidth(), 480);
    EXPECT_EQ (viewport.getHeight(), 134);
    EXPECT_NEAR (view.getHeaderLabel().getY(), 6, 1);
    EXPECT_EQ (viewport.getY(), view.getHeaderLabel().getBottom() + 2);
    EXPECT_EQ (view.getCancelAllButton().getY(), viewport.getBottom() + 2 + 9);
    EXPECT_EQ (view.getCancelAllButton().getBounds().getRight(), 490);
    EXPECT_EQ (view.getCancelAllButton().getWidth(), 100);
    EXPECT_EQ (view.getCancelAllButton().getHeight(), 25);
    EXPECT_EQ (view.getCancelAllButton().getButtonText(), "Cancel All");
    // This is the viewport's 480 less the scroll bar's thickness, so the bar has a column of its
    // own and does not cover the items.
    EXPECT_EQ (list().getWidth(), 500 - view.getViewport().getScrollBarThickness() - 20);

    // The outline is the frame colour brightened.
    const auto snapshot = test_support::snapshotOf (view);
    EXPECT_TRUE (test_support::hasColour (snapshot, 0, 100, juce::Colour (0xff737682), 2));
}

TEST_F (SeparationMenuTest, EachItemShowsItsCancelButtonBesideTheProgressBar)
{
    makeMenu();
    setPending (0, {0});
    auto& entry = item (0);
    ASSERT_EQ (entry.getHeight(), UI::SeparationMenuItem::itemHeight);

    // 15 by 15 at the right, its centre about three quarters down the item.
    const auto button = entry.getCancelButton().getBounds();
    EXPECT_EQ (button.getWidth(), 15);
    EXPECT_EQ (button.getHeight(), 15);
    EXPECT_NEAR (button.getCentreY(), entry.getHeight() * 3 / 4, 2);
    EXPECT_NEAR (button.getRight(), entry.getWidth() - 10, 2);
    EXPECT_GT (button.getX(), entry.getProgressBar().getRight());
}

TEST_F (SeparationMenuTest, ACancelClickIsCarriedOutAfterTheClickWhileItsItemStillExists)
{
    // Plays the project's side: it records each requested type, empties separationToCancel and
    // takes the type off the pending list, which is what removes the entry.
    const test_support::ProjectRequests requests (tree.projectNode (0));
    makeMenu();
    setPending (0, {0, 3});

    // The click's own handler leaves the item, and the button whose click is running, in place.
    item (1).getCancelButton().onClick();
    EXPECT_EQ (listed(), (Pairs{{0, 0}, {0, 3}}));
    EXPECT_TRUE (requests.cancelled.empty());

    ASSERT_TRUE (test_support::pumpMessagesUntil ([&requests] { return ! requests.cancelled.empty(); }));
    EXPECT_EQ (requests.cancelled, std::vector<int> ({3}));
    EXPECT_EQ (listed(), (Pairs{{0, 0}}));
    EXPECT_TRUE (KovraValueTree::getIntArray (tree.projectNode (0), ids::separationToCancel).isEmpty());

    // A click as the framework delivers it, with its usage event.
    test_support::CapturedAnalytics analytics;
    item (0).getCancelButton().triggerClick();
    ASSERT_TRUE (test_support::pumpMessagesUntil ([this] { return listed().empty(); }));
    EXPECT_EQ (requests.cancelled, std::vector<int> ({3, 0}));
    EXPECT_EQ (analytics.names(), juce::StringArray ({"button_separation_menu_cancel"}));
}

TEST_F (SeparationMenuTest, ACancelForASeparationThatEndedMeanwhileAsksNothing)
{
    const test_support::ProjectRequests requests (tree.projectNode (0));
    makeMenu();
    setPending (0, {0});

    item (0).getCancelButton().onClick();
    setPending (0, {}); // the job finished before the click was carried out
    // Nothing signals that a request was not made, so the test pumps for a fixed time. The
    // deferred cancel has to find type 0 no longer pending and write no request.
    test_support::pumpMessagesFor (50);

    EXPECT_TRUE (requests.cancelled.empty());
    EXPECT_TRUE (KovraValueTree::getIntArray (tree.projectNode (0), ids::separationToCancel).isEmpty());
}

TEST_F (SeparationMenuTest, CancelAllAsksEveryProjectOncePerItemTheLastItemFirst)
{
    // Both recorders append (project, type) pairs here, which gives one order across the projects.
    // It is declared first so that it outlives the recorders that were given its address.
    std::vector<std::pair<int, int>> order;
    const test_support::ProjectRequests first (tree.projectNode (0), &order);
    const test_support::ProjectRequests second (tree.projectNode (1), &order);
    test_support::CapturedAnalytics analytics;
    auto& view = makeMenu();

    // Three steps, because new entries go to the end of the list: this interleaves the projects as
    // {0, 0}, {1, 2}, {0, 3}. The reverse order expected below then differs from one that empties
    // project after project.
    setPending (0, {0});
    setPending (1, {2});
    setPending (0, {0, 3});
    ASSERT_EQ (listed(), (Pairs{{0, 0}, {1, 2}, {0, 3}}));

    view.getCancelAllButton().triggerClick();
    ASSERT_TRUE (test_support::pumpMessagesUntil ([this] { return listed().empty(); }));
    EXPECT_EQ (order, (Pairs{{0, 3}, {1, 2}, {0, 0}}));
    EXPECT_EQ (list().getNumLines(), 0);
    EXPECT_EQ (list().getHeight(), 0);
    EXPECT_EQ (analytics.names(), juce::StringArray ({"button_separation_menu_cancel_all"}));
}

TEST_F (SeparationMenuTest, CancelAllAsksOnceEvenWhenNoProjectAnswers)
{
    makeMenu();
    setPending (0, {0});
    setPending (1, {2});
    setPending (0, {0, 3});

    // No ProjectRequests exists here, so nobody answers and the entries stay. A cancelAll() that
    // went on until the list was empty would not return.
    list().cancelAll();
    // The second request for project 0 joins the first in the array instead of overwriting it.
    EXPECT_EQ (KovraValueTree::getIntArray (tree.projectNode (0), ids::separationToCancel),
               juce::Array<int> ({3, 0}));
    EXPECT_EQ (KovraValueTree::getIntArray (tree.projectNode (1), ids::separationToCancel),
               juce::Array<int> ({2}));
    EXPECT_EQ (listed().size(), 3u);
}

TEST_F (SeparationMenuTest, APressElsewhereClosesTheOpenMenuAndTellsThePanel)
{
    juce::Component window;
    auto& view = makeMenu();
    // addChildComponent(), unlike addAndMakeVisible(), leaves the menu invisible, which is its
    // closed state.
    window.addChildComponent (view);

    struct Counter final : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    } counter;
    view.addChangeListener (&counter);

    // Closed, it ignores presses.
    view.mouseDown (test_support::mouseEventAt (window, {10, 10}));
    // Change messages arrive asynchronously, so a count of zero means something only after the
    // queue has run.
    test_support::pumpMessagesFor (20);
    EXPECT_EQ (counter.changes, 0);

    view.setVisible (true);
    view.mouseDown (test_support::mouseEventAt (window, {10, 10}));
    EXPECT_FALSE (view.isVisible());
    EXPECT_TRUE (test_support::pumpMessagesUntil ([&counter] { return counter.changes > 0; }));
    EXPECT_EQ (counter.changes, 1);
    // The counter dies with this test body, before the fixture destroys the view, so it must be
    // taken off here.
    view.removeChangeListener (&counter);
}
