/*
 * Checks the track area: its visible range, commands, scrolling modes, wheel handling, layout,
 * export list and logging. One fixture works on a hand-built project tree, where tests select a
 * separation, move the playhead and change properties directly. The other opens a file through the
 * model controller and feeds it results from fake separation jobs, so that nodes are really
 * replaced under the view. Ranges are fractions of the track, from 0 to 1. Commands go through the
 * shared command manager, and its change notices as well as button clicks need pumped messages
 * before they can be seen.
 */
#include "foundation/commands/CommandIDs.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/settings/SettingsKeys.h"
#include "model/ModelController.h"
#include "support/CapturedAnalytics.h"
#include "support/WriteRecorder.h"
#include "support/model/ModelTestSupport.h"
#include "support/ui/TextRoom.h"
#include "support/views/TrackAreaFixture.h"
#include "ui/LookAndFeelKovraStems.h"
#include "ui/languages/LanguageManager.h"

namespace
{
using Invocation = juce::ApplicationCommandTarget::InvocationInfo;
using test_support::pumpMessagesFor;

/** Counts the command manager's notices that command states changed. */
struct CommandNotices final : juce::ApplicationCommandManagerListener
{
    // Registration lasts exactly as long as the object, so the manager never calls a listener that
    // has gone out of scope.
    CommandNotices() { commands->addListener (this); }
    ~CommandNotices() override { commands->removeListener (this); }

    void applicationCommandInvoked (const Invocation&) override {}
    // The manager reports changed states through this same callback. It sends the notice
    // asynchronously, and several changes made before messages are pumped become one call.
    void applicationCommandListChanged() override { ++count; }

    juce::SharedResourcePointer<juce::ApplicationCommandManager> commands;
    int count = 0;
};

class TrackMixerViewTest : public views_test::TrackAreaFixture
{
protected:
    TrackMixerViewTest()
    {
        addSeparation (0, {0, 1, 2, 4});
        addSeparation (1, {0, 4});
    }

    // Selects the separation before the area is built, so the area starts with its rows; a
    // negative type skips that and leaves the selection as it is. The returned reference ends with
    // the next call or with area.reset().
    UI::TrackMixerView& makeShown (int separationType = 0)
    {
        if (separationType >= 0)
            select (separationType);

        area = makeArea();
        return *area;
    }

    // The false makes the manager carry out the command before returning, so the range can be
    // checked right after. The result is false when the command was not carried out, for example
    // while disabled.
    bool invoke (juce::CommandID id, Invocation::InvocationMethod method = Invocation::direct)
    {
        Invocation info (id);
        info.invocationMethod = method;
        return commands->invoke (info, false);
    }

    // Asks the area itself for fresh flags, so the answer needs neither the manager nor any pumped
    // message.
    bool isEnabled (juce::CommandID id) const
    {
        juce::ApplicationCommandInfo info (id);
        area->getCommandInfo (id, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    void expectRange (double start, double end, const char* what) const
    {
        // The expected ends come from sums and products of fractions that have no exact binary
        // form, so they are compared with a tolerance.
        EXPECT_NEAR (area->getVisibleRange().start, start, 1.0e-9) << what;
        EXPECT_NEAR (area->getVisibleRange().end, end, 1.0e-9) << what;
    }

    void wheel (float dx, float dy, int heldFlags = 0)
    {
        // The held keys are global state in JUCE. They are set before the event and cleared after
        // it, or they would leak into later events and tests.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (heldFlags);
        juce::MouseWheelDetails details{dx, dy, false, false, false};
        area->mouseWheelMove (views_test::mouseAt (*area, {500.0f, 300.0f}, {500.0f, 300.0f}, false),
                              details);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }

    std::unique_ptr<UI::TrackMixerView> area;
    juce::SharedResourcePointer<juce::ApplicationCommandManager> commands;
};

/** A track area over the project the model controller opens, with separation results handed in by hand. */
class TrackAreaOverModelTest : public ::testing::Test
{
protected:
    // The settings storage is set up before the controller is created, and the opened file becomes
    // project 0, the one the helpers below address.
    TrackAreaOverModelTest()
    {
        settings::setUpStorage (*settingsHolder);
        input = test_support::getTemporaryHome().getNonexistentChildFile ("input", {}, false);
        controller = std::make_unique<model::ModelController>();
        controller->openFiles ({model_test::writeWav (input.getChildFile ("a.wav"), 3000).getFullPathName()});
    }

    ~TrackAreaOverModelTest() override
    {
        // The view goes first because it shows the tree of the controller's project. The fake jobs
        // are taken out last, when no project is left that could ask for them.
        area.reset();
        controller.reset();
        UI::MessageDisplayer::deleteInstance();
        model::SeparationJobs::set (nullptr);
    }

    KovraValueTree projectHandle() const
    {
        return KovraValueTree::withIndexPrefix (controller->getRootHandle(), 0);
    }

    /** Runs a separation of the type to its end with these result files. */
    void finish (int type, const model::SeparationJobs::Results& results)
    {
        auto& project = *controller->getProject (0);
        project.requestSeparation (type);
        // The request takes the next id and moves the counter on, so the job just started is the
        // one before it: if nextId was 5, the job has 5 and nextId is 6.
        const auto jobId = jobs.nextId - 1;
        const auto work = input.getChildFile ("engine").getChildFile (juce::String (jobId));
        jobs.finish (jobId, work, results);
        // Removes the one file that a test lists as unreadable. This must happen before messages
        // are pumped, since the project takes in the results then; for other results there is
        // nothing to delete.
        work.getChildFile ("missing.wav").deleteFile();
        EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return project.getJobs().empty(); }));
    }

    /** The stem node the model holds now. */
    juce::ValueTree liveStemNode (int type, int index) const
    {
        // Looks the node up from the project on each call. A repeated separation replaces its
        // nodes, and a ValueTree kept from before would still refer to the old one.
        const auto separation = KovraValueTree::withIndexPrefix (projectHandle(), type);
        return KovraValueTree::getChild (KovraValueTree::withIndexPrefix (separation, index), ids::stemTrack);
    }

    settings::SharedSettings settingsHolder;
    // Members are initialised before the constructor body runs, so the fake is installed by the
    // time the controller is created.
    model_test::FakeSeparationJobs& jobs = model_test::FakeSeparationJobs::install();
    juce::File input;
    std::unique_ptr<model::ModelController> controller;
    std::shared_ptr<juce::AudioThumbnailCache> cache = std::make_shared<juce::AudioThumbnailCache> (50);
    std::unique_ptr<UI::TrackMixerView> area;
};
} // namespace

TEST_F (TrackMixerViewTest, ANewAreaShowsTheWholeTrackAndOffersOnlyTheZoomsThatMove)
{
    auto& view = makeShown();
    expectRange (0.0, 1.0, "new");

    // The full range leaves no room to zoom out or move, and nothing has been selected. Reset and
    // centring stay enabled although they would not change this range.
    const std::pair<CommandIDs, bool> enabled[] = {{CommandIDs::zoomIn, true},
                                                   {CommandIDs::zoomOut, false},
                                                   {CommandIDs::zoomReset, true},
                                                   {CommandIDs::zoomToSelection, false},
                                                   {CommandIDs::centerAroundCurrentPosition, true},
                                                   {CommandIDs::moveLeft, false},
                                                   {CommandIDs::moveRight, false}};

    for (const auto& [id, on] : enabled)
        EXPECT_EQ (isEnabled (id), on) << std::hex << id;

    juce::Array<juce::CommandID> owned;
    view.getAllCommands (owned);
    EXPECT_EQ (owned, juce::Array<juce::CommandID> ({CommandIDs::zoomIn, CommandIDs::zoomOut,
                                                     CommandIDs::zoomReset, CommandIDs::zoomToSelection,
                                                     CommandIDs::centerAroundCurrentPosition,
                                                     CommandIDs::moveLeft, CommandIDs::moveRight}));
    // The area answers false for a command that is not in its list instead of ignoring it
    // silently.
    EXPECT_FALSE (view.perform (Invocation (CommandIDs::exportAudio)));

    juce::ApplicationCommandInfo info (CommandIDs::zoomIn);
    view.getCommandInfo (CommandIDs::zoomIn, info);
    EXPECT_EQ (info.shortName, "Zoom In");
    EXPECT_EQ (info.categoryName, "View");
    ASSERT_EQ (info.defaultKeypresses.size(), 1);
    EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress ('t'));
}

TEST_F (TrackMixerViewTest, ZoomAndMoveCommandsStepByATenthAndStopAtTheTrackEnds)
{
    makeShown();

    struct Case
    {
        CommandIDs command;
        double fromStart, fromEnd, toStart, toEnd;
        const char* what;
    };

    // A step is a tenth of the visible width. Zooming in takes it off both ends: 0..1 becomes
    // 0.1..0.9, and centring those 0.8 on a playhead at 0 would give -0.4..0.4, which is shifted
    // to 0..0.8. From 0.012 the new width would be 0.0096, below the limit. Zooming out cuts each
    // end at the track's limits, so 0..0.5 becomes 0..0.55, while moving keeps the width:
    // 0.03..0.53 less 0.05 becomes 0..0.5.
    const Case cases[] = {
        {CommandIDs::zoomIn, 0.0, 1.0, 0.0, 0.8, "zoom in, then centred on the playhead at 0"},
        {CommandIDs::zoomIn, 0.0, 0.012, 0.0, 0.012, "zoom in refused below 0.01"},
        {CommandIDs::zoomIn, 0.0, 0.013, 0.0, 0.0104, "zoom in to 0.0013..0.0117, then centred"},
        {CommandIDs::zoomOut, 0.2, 0.4, 0.18, 0.42, "zoom out"},
        {CommandIDs::zoomOut, 0.0, 0.5, 0.0, 0.55, "zoom out at the start"},
        {CommandIDs::moveLeft, 0.03, 0.53, 0.0, 0.5, "move left stops at the start"},
        {CommandIDs::moveRight, 0.47, 0.97, 0.5, 1.0, "move right stops at the end"},
        {CommandIDs::moveRight, 0.2, 0.4, 0.22, 0.42, "move right"},
        {CommandIDs::zoomReset, 0.2, 0.4, 0.0, 1.0, "reset"},
    };

    for (const auto& c : cases)
    {
        // Each case sets its own range, so no result depends on the case before it.
        area->setVisibleRange (c.fromStart, c.fromEnd);
        invoke (c.command);
        expectRange (c.toStart, c.toEnd, c.what);
    }

    area->setVisibleRange (0.0, 0.012);
    // The command's state follows the same limit as the command: 0.8 * 0.012 is too narrow, 0.8 *
    // 0.013 = 0.0104 is not.
    EXPECT_FALSE (isEnabled (CommandIDs::zoomIn));
    area->setVisibleRange (0.0, 0.013);
    EXPECT_TRUE (isEnabled (CommandIDs::zoomIn));

    // Centring keeps the width and stops at the ends.
    playAt (4.0);
    // The track lasts 8 s, so 4.0 is the fraction 0.5 and a width of 0.2 gives 0.4..0.6. Later 7.6
    // is 0.95, and 0.85..1.05 is shifted back to 0.8..1.0.
    area->setVisibleRange (0.0, 0.2);
    invoke (CommandIDs::centerAroundCurrentPosition);
    expectRange (0.4, 0.6, "centred");
    playAt (7.6);
    invoke (CommandIDs::centerAroundCurrentPosition);
    expectRange (0.8, 1.0, "centred at the end");
}

TEST_F (TrackMixerViewTest, CommandEventsAreNamedByKeyOrMenuAndDirectInvocationsLogNothing)
{
    makeShown();
    test_support::CapturedAnalytics analytics;

    // Zooming in comes first because Zoom Out is disabled at the full range and would then log
    // nothing.
    invoke (CommandIDs::zoomIn, Invocation::fromKeyPress);
    invoke (CommandIDs::zoomOut, Invocation::fromMenu);
    invoke (CommandIDs::moveRight, Invocation::direct);
    invoke (CommandIDs::centerAroundCurrentPosition, Invocation::fromButton);
    // The centring just before leaves the range at the start of the track, where Move Left is
    // disabled. From 0.5..0.7 both moves have room.
    area->setVisibleRange (0.5, 0.7);
    invoke (CommandIDs::moveLeft, Invocation::fromKeyPress);
    invoke (CommandIDs::moveRight, Invocation::fromMenu);
    invoke (CommandIDs::zoomReset, Invocation::fromKeyPress);
    invoke (CommandIDs::centerAroundCurrentPosition, Invocation::fromMenu);

    EXPECT_EQ (analytics.names(), juce::StringArray ({"key_zoom_in", "menu_zoom_out", "key_zoom_move_left",
                                                      "menu_zoom_move_right", "key_zoom_reset",
                                                      "menu_center_around_current_position"}));

    for (const auto& event : analytics.events)
    {
        EXPECT_EQ (event.type, 0);
        EXPECT_EQ (event.parameters.size(), 0);
    }

    // A disabled command is not carried out and logs nothing.
    analytics.events.clear();
    EXPECT_FALSE (invoke (CommandIDs::zoomToSelection, Invocation::fromKeyPress));
    EXPECT_TRUE (analytics.events.empty());
}

TEST_F (TrackMixerViewTest, ZoomToSelectionShowsTheSelectionOnlyWhileOneIsShown)
{
    makeShown();
    auto& strip = area->getTimeView();
    const auto width = (float)strip.getWidth();

    // Turns a fraction of the track into a point on the strip. That holds only while the whole
    // track is visible, as it is for the first drag.
    const auto at = [&] (double fraction) { return juce::Point<float> ((float)(fraction * width), 100.0f); };
    strip.mouseDown (views_test::mouseAt (strip, at (0.25), at (0.25), false));
    strip.mouseDrag (views_test::mouseAt (strip, at (0.5), at (0.25), true));
    strip.mouseUp (views_test::mouseAt (strip, at (0.5), at (0.25), true));
    ASSERT_TRUE (strip.hasSelection());
    EXPECT_TRUE (isEnabled (CommandIDs::zoomToSelection));

    invoke (CommandIDs::zoomToSelection, Invocation::fromMenu);
    expectRange (0.25, 0.5, "the selection");

    // Without a track length there is no selection to zoom to.
    transport.setProperty (ids::endTime, 0.0, nullptr);
    // The selection disappears as soon as the length becomes 0, and the drag that follows must not
    // create a new one.
    EXPECT_FALSE (strip.hasSelection());
    EXPECT_FALSE (isEnabled (CommandIDs::zoomToSelection));
    strip.mouseDown (views_test::mouseAt (strip, at (0.1), at (0.1), false));
    strip.mouseDrag (views_test::mouseAt (strip, at (0.6), at (0.1), true));
    strip.mouseUp (views_test::mouseAt (strip, at (0.6), at (0.1), true));
    EXPECT_FALSE (isEnabled (CommandIDs::zoomToSelection));
    EXPECT_FALSE (invoke (CommandIDs::zoomToSelection));
    views_test::render (*area);
}

TEST_F (TrackMixerViewTest, PageModeJumpsToThePlayheadAndFollowModeCentresIt)
{
    // Stored before the area is built, because the area takes its scrolling mode from the settings
    // at that point.
    settingsHolder->getUserSettings()->setValue (settings_keys::zoomScrolling.toString(), 1);
    auto& view = makeShown();
    EXPECT_EQ (view.getScrollingMode(), UI::TrackMixerView::pageScrolling);
    EXPECT_TRUE (view.isTimerRunning());
    EXPECT_EQ (view.getTimerInterval(), 50);
    EXPECT_TRUE (view.getTimeView().getPlayHeadView().getMovesWithTime());

    view.setVisibleRange (0.0, 0.25);
    playAt (1.6); // 0.2: still in view
    // The tests call the timer's callback themselves, so they don't depend on the 50 ms interval
    // passing.
    view.timerCallback();
    expectRange (0.0, 0.25, "inside");
    playAt (2.4); // 0.3
    // The new page starts at the playhead and keeps its width: 0.3 + 0.25 = 0.55. At 0.9 the page
    // would end at 1.15, so it is shifted back to 0.75..1.0.
    view.timerCallback();
    expectRange (0.3, 0.55, "a page further");

    view.setVisibleRange (0.6, 0.85);
    playAt (7.2); // 0.9
    view.timerCallback();
    expectRange (0.75, 1.0, "the last page");

    // A playhead standing still moves nothing, even out of view.
    view.setVisibleRange (0.0, 0.25);
    // The playhead is still at 0.9, outside the range, but has not moved since the last callback.
    // This lets a user look elsewhere while playback is stopped.
    view.timerCallback();
    expectRange (0.0, 0.25, "standing still");

    view.setScrollingMode (UI::TrackMixerView::followScrolling);
    // The range moves under the playhead in this mode, so the playhead view no longer moves with
    // the time by itself.
    EXPECT_FALSE (view.getTimeView().getPlayHeadView().getMovesWithTime());
    view.setVisibleRange (0.0, 0.2);
    playAt (0.4); // 0.05
    // Centring 0.05 in a width of 0.2 would need -0.05..0.15, so the range stays at the start.
    view.timerCallback();
    expectRange (0.0, 0.2, "cannot move left of the start");
    playAt (4.0);
    view.timerCallback();
    expectRange (0.4, 0.6, "centred");
    // The strip is 900 px wide, so a centred playhead stands at 450; the head's left edge lies 7
    // px before that.
    EXPECT_NEAR (view.getTimeView().getPlayHeadView().getHead().getX(), 450 - 7, 1);

    view.setScrollingMode (UI::TrackMixerView::noScrolling);
    EXPECT_FALSE (view.isTimerRunning());
    EXPECT_TRUE (view.getTimeView().getPlayHeadView().getMovesWithTime());
}

TEST_F (TrackMixerViewTest, FollowingPlaybackChangesNoCommandStateAndSaysSoNever)
{
    auto& view = makeShown();
    view.setScrollingMode (UI::TrackMixerView::followScrolling);
    view.setVisibleRange (0.3, 0.5);
    // Delivers the notice caused by the setup above, which would otherwise be counted below.
    pumpMessagesFor (30);

    CommandNotices notices;

    // The playhead runs from 0.4 to just under 0.5, so the range travels from 0.3..0.5 to nearly
    // 0.4..0.6. It touches neither end of the track and every command keeps its state.
    for (double t = 3.2; t < 4.0; t += 0.05)
    {
        playAt (t);
        view.timerCallback();
    }

    pumpMessagesFor (30);
    EXPECT_EQ (notices.count, 0);

    view.setVisibleRange (0.0, 1.0); // Zoom Out and the moves are disabled now
    pumpMessagesFor (30);
    // Three commands change their state at once, yet a single notice goes out.
    EXPECT_EQ (notices.count, 1);
}

TEST_F (TrackMixerViewTest, WheelZoomsScrollsWithShiftOrCtrlAloneAndMagnifyZooms)
{
    makeShown();

    struct Case
    {
        float dx, dy;
        int held;
        double toStart, toEnd;
        const char* what;
    };

    // The range is 0.4 wide. A wheel step of 0.5 zooms by 0.5 * 0.2 * 0.4 = 0.04 at each end and
    // scrolls by 0.5 * 0.3 * 0.4 = 0.06. The zoom keeps the middle at 0.4 although the pointer is
    // elsewhere. A scroll by 5 would reach 0.8..1.2 and is shifted back to 0.6..1.0 with its width
    // kept.
    const Case cases[] = {
        {0.0f, 0.5f, 0, 0.24, 0.56, "zoom in"},
        {0.0f, -0.5f, 0, 0.16, 0.64, "zoom out"},
        {0.0f, 0.5f, juce::ModifierKeys::shiftModifier, 0.26, 0.66, "Shift scrolls"},
        {0.0f, -0.5f, juce::ModifierKeys::ctrlModifier, 0.14, 0.54, "Ctrl scrolls back"},
        {0.0f, 0.5f, juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier, 0.24, 0.56,
         "Shift with a button zooms"},
        {0.5f, 0.0f, 0, 0.14, 0.54, "sideways scrolls the other way"},
        {0.0f, 5.0f, juce::ModifierKeys::shiftModifier, 0.6, 1.0, "scrolls stop at the end"},
        {0.0f, -5.0f, 0, 0.0, 1.0, "zoom out stops at the ends"},
    };

    for (const auto& c : cases)
    {
        area->setVisibleRange (0.2, 0.6);
        wheel (c.dx, c.dy, c.held);
        expectRange (c.toStart, c.toEnd, c.what);
    }

    area->setVisibleRange (0.2, 0.6);
    // Each end moves in by (1.25 - 1) * 0.4 = 0.1, so the width is halved rather than divided by
    // 1.25.
    area->mouseMagnify (views_test::mouseAt (*area, {500.0f, 300.0f}, {500.0f, 300.0f}, false), 1.25f);
    expectRange (0.3, 0.5, "magnify in");

    // setVisibleRange accepts a range narrower than the limit; it is the zoom that refuses to go
    // further.
    area->setVisibleRange (0.5, 0.505);
    wheel (0.0f, 1.0f);
    expectRange (0.5, 0.505, "no zoom below 0.01");
}

TEST_F (TrackMixerViewTest, ScrollBarAndTimeStripFollowTheRangeOverTheWaveformColumn)
{
    auto& view = makeShown();
    auto& strip = view.getTimeView();
    const auto* stemsView = view.getStemsView();
    ASSERT_NE (stemsView, nullptr);

    EXPECT_EQ (view.getOriginalRow().getY(), 40);
    EXPECT_EQ (stemsView->getY(), view.getOriginalRow().getBottom());
    // The first 200 px belong to the rows' panels. The strip covers the remaining 900 of 1100 px,
    // from the top down to the last row.
    EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (200, 0, 900, stemsView->getRowsBottom()));
    EXPECT_FALSE (strip.getScrollBar().isVisible());

    view.setVisibleRange (0.25, 0.5);
    EXPECT_TRUE (strip.getScrollBar().isVisible());
    EXPECT_EQ (strip.getScrollBar().getCurrentRange(), juce::Range<double> (0.25, 0.5));
    EXPECT_EQ (stemsView->getRows()[2]->getWaveform().getVisibleStart(), 0.25);
    EXPECT_EQ (view.getOriginalRow().getWaveform().getVisibleEnd(), 0.5);

    // Moving the bar changes only the start; the width of 0.25 is kept.
    strip.getScrollBar().setCurrentRangeStart (0.5, juce::sendNotificationSync);
    expectRange (0.5, 0.75, "dragged scroll bar");

    view.setSize (1300, 800);
    EXPECT_EQ (strip.getWidth(), 1100);
    EXPECT_EQ (stemsView->getRows()[0]->getWidth(), 1300);
}

TEST_F (TrackMixerViewTest, AnotherSeparationReplacesTheRowsKeepsTheRangeAndIsLogged)
{
    // No separation is selected yet, so the area starts with the original's row and an empty
    // export list, without even a project name.
    auto& view = makeShown (-1);
    EXPECT_EQ (view.getStemsView(), nullptr);
    EXPECT_EQ (view.getTimeView().getBottom(), view.getOriginalRow().getBottom());
    EXPECT_TRUE (view.getExportSources().stems.empty());
    EXPECT_TRUE (view.getExportSources().projectName.isEmpty());

    test_support::CapturedAnalytics analytics;
    select (0);
    ASSERT_NE (view.getStemsView(), nullptr);
    EXPECT_EQ (view.getStemsView()->getRows().size(), 4u);
    view.setVisibleRange (0.1, 0.3);

    select (1);
    // The view is fetched again after each selection, since a new separation brings new rows and a
    // pointer kept from before would not be valid.
    ASSERT_EQ (view.getStemsView()->getRows().size(), 2u);
    expectRange (0.1, 0.3, "kept");
    EXPECT_EQ (view.getStemsView()->getRows()[1]->getWaveform().getVisibleStart(), 0.1);
    ASSERT_EQ (analytics.names(), juce::StringArray ({"load_separation", "load_separation"}));
    EXPECT_EQ (analytics.events[0].parameters["separation_type"], "4 Stems");
    EXPECT_EQ (analytics.events[1].parameters["separation_type"], "Acapella");

    // No separation left to show: the original's row stands alone.
    select (-1);
    EXPECT_EQ (view.getStemsView(), nullptr);
    EXPECT_EQ (view.getTimeView().getBottom(), view.getOriginalRow().getBottom());
    EXPECT_TRUE (view.getExportSources().stems.empty());
    // Clearing the selection is not a load, so the count stays at two.
    EXPECT_EQ (analytics.events.size(), 2u);

    // A number outside the table logs an empty name.
    UI::TrackMixerView::logLoadSeparation (9);
    EXPECT_EQ (analytics.events.back().parameters["separation_type"], "");
}

TEST_F (TrackMixerViewTest, ExportSourcesListEveryShownStemWithItsAudibilityAndTheProjectName)
{
    auto& view = makeShown();
    // Muted after the area was built: the export list has to reflect the nodes at the time it is
    // asked for.
    stemNode (0, 1).setProperty (ids::mute, true, nullptr);

    auto sources = view.getExportSources();
    ASSERT_EQ (sources.stems.size(), 4u);
    EXPECT_EQ (sources.projectName, "Demo Song");
    const bool audible[] = {true, false, true, true};
    const char* names[] = {"Vocals", "Drums", "Bass", "Other"};

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (sources.stems[i].active, audible[i]) << i;
        EXPECT_EQ (sources.stems[i].trackName, names[i]) << i;
    }

    // The original playing leaves the stems' own audibility as it is.
    originalNode().setProperty (ids::activated, true, nullptr);
    // Playing the original deactivates the stems in the model. The export list must not take over
    // that flag, or nothing would be exported while the original is heard.
    EXPECT_EQ (stemNode (0, 0)[ids::activated], juce::var (false));
    sources = view.getExportSources();
    EXPECT_TRUE (sources.stems[0].active);
}

TEST_F (TrackMixerViewTest, AnAreaOverAZeroStemSeparationOrAZeroLengthTrackDrawsAndClosesCleanly)
{
    addSeparation (3, {});
    transport.setProperty (ids::endTime, 0.0, nullptr);
    auto& view = makeShown (3);
    ASSERT_NE (view.getStemsView(), nullptr);
    // Without rows the stems view takes no part in the strip's height, which ends where the
    // original's row does.
    EXPECT_EQ (view.getTimeView().getBottom(), view.getStemsView()->getY());

    // The results are ignored on purpose: some of these commands may be disabled here. What counts
    // is that none of them, nor the timer, wheel or drawing below, fails when a position is
    // divided by a zero length.
    for (const auto id : {CommandIDs::zoomIn, CommandIDs::centerAroundCurrentPosition, CommandIDs::zoomOut,
                          CommandIDs::moveRight})
        invoke (id);

    playAt (3.0);
    view.setScrollingMode (UI::TrackMixerView::followScrolling);
    view.timerCallback();
    wheel (0.0f, 0.5f);
    views_test::render (view);
    EXPECT_TRUE (view.getExportSources().stems.empty());
    EXPECT_EQ (view.getExportSources().projectName, "Demo Song");
}

TEST_F (TrackMixerViewTest, ClosingTheAreaLeavesNoSelectionAndNoCommands)
{
    makeShown();
    // With nothing dragged, the open area has the selection end at the track's length. Closing it
    // sets both ends to -1.
    EXPECT_EQ (transport[ids::selectionEnd], juce::var (trackLength));
    EXPECT_NE (commands->getCommandForID (CommandIDs::zoomIn), nullptr);

    area.reset();
    EXPECT_EQ (transport[ids::selectionBegin], juce::var (-1.0));
    EXPECT_EQ (transport[ids::selectionEnd], juce::var (-1.0));
    // The commands must leave the manager with the area, which is their target.
    EXPECT_EQ (commands->getCommandForID (CommandIDs::zoomIn), nullptr);
}

TEST_F (TrackAreaOverModelTest, NewResultsOfTheShownSeparationGetNewRowsThatReachTheNewStems)
{
    area = std::make_unique<UI::TrackMixerView> (projectHandle(), cache);
    area->setSize (1100, 640);
    test_support::CapturedAnalytics analytics;
    // Counts this one event by name, so other events logged along the way don't disturb the check.
    const auto loadEvents = [&]
    {
        const auto names = analytics.names();
        return (int)std::count (names.begin(), names.end(), juce::String ("load_separation"));
    };

    // Each result pairs a file with its stem type. The finished separation is shown without the
    // test selecting it.
    finish (1, {{"voice.wav", 0}, {"other.wav", 4}});
    ASSERT_NE (area->getStemsView(), nullptr);
    EXPECT_EQ (loadEvents(), 1);

    // A relaunch of the shown type replaces its nodes; the rows must follow without a second load event.
    finish (1, {{"voice.wav", 0}, {"other.wav", 4}});
    ASSERT_NE (area->getStemsView(), nullptr);
    const auto& rows = area->getStemsView()->getRows();
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (loadEvents(), 1);

    // Row 1 is used to prove the connection: a row still tied to the replaced nodes would write
    // its mute there, and the live node would stay unchanged.
    rows[1]->getPanel().getMuteButton().triggerClick();
    test_support::pumpMessagesFor (30);
    EXPECT_EQ (liveStemNode (1, 1)[ids::mute], juce::var (true));
    EXPECT_EQ (liveStemNode (1, 1)[ids::activated], juce::var (false));
    EXPECT_EQ (liveStemNode (1, 0)[ids::activated], juce::var (true));
    EXPECT_FALSE (area->getExportSources().stems[1].active);

    // Unreadable new results take the earlier ones with them and leave nothing selected.
    finish (1, {{"voice.wav", 0}, {"missing.wav", 4}});
    // finish deletes missing.wav before the project reads the results, so one stem of the pair
    // can't be loaded and the whole separation is dropped.
    EXPECT_EQ (KovraValueTree::getString (controller->getProject (0)->getNode(), ids::selectedSeparation),
               "-1");
    EXPECT_EQ (area->getStemsView(), nullptr);
    EXPECT_EQ (area->getTimeView().getBottom(), area->getOriginalRow().getBottom());
    EXPECT_TRUE (area->getExportSources().stems.empty());
}

// The track panels' texts (the stem names among them) are drawn whole at their size in every language.
TEST_F (TrackMixerViewTest, EveryPanelTextHasRoomInEveryLanguage)
{
    UI::LookAndFeelKovraStems lookAndFeel;
    // JUCE keeps only a pointer to the default look and feel, so it must be withdrawn before this
    // local object ends.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    addSeparation (2, {3, 4});

    for (const auto language : {1000, 1001, 1003})
    {
        SCOPED_TRACE (language);
        ASSERT_TRUE (LanguageManager().applyLanguage (language));
        // Typefaces cached under the previous language would otherwise be reused for the new
        // texts.
        juce::Typeface::clearTypefaceCache();

        // These two separations together contain every stem type from 0 to 4, so all the stem
        // names get measured.
        for (const auto type : {0, 2})
        {
            SCOPED_TRACE (type);
            // A new area is built for each pair, after the language was applied, so its texts are
            // created in that language.
            auto& view = makeShown (type);
            // Joining the texts makes a failure name the ones that don't fit.
            EXPECT_EQ (test_support::textsWithoutRoom (view).joinIntoString ("; "), "");
        }
    }

    // The area goes before the look and feel it was drawn with. Language and look and feel are
    // global, and later tests expect the English texts.
    area.reset();
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
