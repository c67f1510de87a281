/*
 * Shows the ruler, the original track and the stems of the selected separation over one common
 * visible range, given as two fractions of the track from 0 to 1. Commands, wheel, pinch, scroll
 * bar and the playhead timer compute a new range and hand it to setVisibleRange, which passes it
 * to the views and tells the command manager when an enabled state changes. The project node
 * decides which stems are shown, so stemsView may be null and is checked before use. The flex
 * layout points at the rows, so it must be rebuilt whenever stemsView is replaced or removed.
 */
#include "views/TrackMixerView.h"

#include "foundation/analytics/Analytics.h"
#include "foundation/analytics/CommandEvents.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"
#include "service/Separation.h"
#include "ui/Palette.h"
#include "views/RangeSteps.h"
#include "views/ViewConstants.h"

namespace UI
{

namespace
{
using namespace view_constants;

constexpr double wheelScrollFactor = 0.3;
constexpr double wheelZoomFactor = 0.2;

double clamp (double x)
{
    return juce::jlimit (0.0, 1.0, x);
}

/** Exactly Shift or exactly Ctrl, with no other key and no mouse button. */
bool scrollsWithWheel (juce::ModifierKeys modifiers)
{
    // The flags are compared as a whole: Ctrl and Shift together set two bits, match neither case
    // and leave the wheel in its unmodified role.
    const auto flags = modifiers.getRawFlags();
    return flags == juce::ModifierKeys::shiftModifier || flags == juce::ModifierKeys::ctrlModifier;
}
} // namespace

/** One zoom or move command: when it is offered, what it does, and its events by invocation. */
struct TrackMixerView::Command
{
    CommandIDs id;
    // Pointers to members, called on the view that handles the command, so one static table serves
    // every instance.
    bool (TrackMixerView::*isEnabled)() const;
    void (TrackMixerView::*run)();
    analytics_events::CommandEvent event;
};

TrackMixerView::TrackMixerView (KovraValueTree projectHandle,
                                std::shared_ptr<juce::AudioThumbnailCache> thumbnailCache)
    : KovraValueTreeListener (projectHandle), cache (std::move (thumbnailCache))
{
    JUCE_ASSERT_MESSAGE_THREAD

    timeView = std::make_unique<TimeView> (projectHandle);
    // The time view reaches down over the rows, which are added after it and would otherwise cover
    // it.
    timeView->setAlwaysOnTop (true);
    addAndMakeVisible (*timeView);
    scrollBarListener.attach (timeView->getScrollBar());

    originalRow = std::make_unique<OriginalTrackView> (projectHandle, cache, juce::Colour (palette::silver),
                                                       controlPanelWidth, juce::translate ("Original"));
    addAndMakeVisible (*originalRow);

    {
        // The settings are held only inside this block. Without a user file the view starts with
        // no scrolling.
        settings::SharedSettings settings;
        auto* file = settings->getUserSettings();
        scrollingMode = file != nullptr
                            ? file->getIntValue (settings_keys::zoomScrolling.toString(), noScrolling)
                            : noScrolling;
    }

    applyScrollingMode();
    // May build the stem rows at once, which sets ranges and the layout, so the time view and the
    // original row must exist by now.
    attachTo (projectHandle);

    // When no separation is selected, attachTo builds no layout and sets no range, so both are
    // done here.
    buildLayout();
    setOpaque (true);
    timeView->setVisibleRange (range.start, range.end);
    // Taken before registering, so that the first later range change has a true state to compare
    // with.
    lastEnabledCommands = enabledCommands();
    registerTarget (*this);
}

TrackMixerView::~TrackMixerView()
{
    // Unregistering comes first, so no command can reach the view while it is being taken down.
    unregisterTarget();
    stopTimer();
}

void TrackMixerView::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    projectListener.attach (KovraValueTree::getChild (handle, ids::project));
    showSeparation (KovraValueTree::getString (projectNode(), ids::selectedSeparation));
}

void TrackMixerView::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (KovraValueTree::isSameType (changed, projectNode()))
    {
        // The two properties differ in kind: the first names the separation to show, the second
        // gives the type whose results were just made.
        if (property == ids::selectedSeparation)
            showSeparation (KovraValueTree::getString (changed, ids::selectedSeparation));
        else if (property == ids::separationCreated)
            showReplacedSeparation (KovraValueTree::getInt (changed, ids::separationCreated));
    }
    else if (KovraValueTree::typeContains (changed, ids::originalTrack.toString()) &&
             property == ids::activated)
    {
        // The original row's own state also matters to the stems view, which is told here; without
        // stems there is nobody to tell, and makeStemsView reads the state when it creates them.
        const auto activated = KovraValueTree::getBool (changed, ids::activated);

        if (stemsView != nullptr)
            stemsView->setOriginalActivated (activated);
    }
}

void TrackMixerView::showSeparation (const juce::String& value)
{
    // The text -1 stands for no separation; another value is both the type's number and the name
    // prefix of the nodes to show.
    if (value == "-1")
    {
        removeStemsView();
        return;
    }

    logLoadSeparation (value.getIntValue());
    makeStemsView (value);
}

void TrackMixerView::showReplacedSeparation (int type)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // New results of the shown type replace its nodes; rows left on the old ones would reach nothing.
    // The user still looks at the same separation, so this is no new load.
    const auto shown = KovraValueTree::getString (projectNode(), ids::selectedSeparation);

    // The three conditions together mean the rows on screen have lost their nodes. With type 2
    // shown, new results of type 3 change nothing here.
    if (stemsView != nullptr && shown.getIntValue() == type && stemsView->isDetached())
        makeStemsView (shown);
}

void TrackMixerView::makeStemsView (const juce::String& value)
{
    const auto originalActivated = KovraValueTree::getBool (originalRow->getTrackNode(), ids::activated);

    // The rows shown so far stay until the new ones exist: a failure leaves the area as it was.
    auto fresh = std::make_unique<SeparatedTracksView> (KovraValueTree::withNamePrefix (valueTree, value),
                                                        cache, originalActivated);
    // Deletes the previous rows, if there were some. The layout still points at them until
    // buildLayout runs, so no layout pass may come in between.
    stemsView = std::move (fresh);
    addAndMakeVisible (*stemsView);

    buildLayout();
    // New rows do not know the current zoom yet; they get the range that the other views already
    // show.
    setVisibleRange (range.start, range.end);
    resized();
}

void TrackMixerView::removeStemsView()
{
    if (stemsView == nullptr)
        return;

    // The layout lets go of the rows before they are deleted.
    const auto removed = std::move (stemsView);
    // stemsView is null by now, so the layout gets an empty item in its place. The old rows live
    // until the end of this method, after the new layout has been applied.
    buildLayout();
    resized();
}

void TrackMixerView::logLoadSeparation (int type)
{
    // The count and the names are read below, so the types must be set up first. A type outside
    // the count is logged with an empty name.
    separations::initialiseSeparationTypes();

    juce::StringPairArray parameters;
    parameters.set (analytics_events::separationTypeKey,
                    juce::isPositiveAndBelow (type, separations::getSeparationTypeCount())
                        ? juce::translate (separations::getSeparationName (type))
                        : juce::String());
    analytics::logEvent (analytics_events::loadSeparation, parameters);
}

// The one place where the stored range changes. It expects fractions with start before end and
// does not check them; callers clamp or use range_steps.
void TrackMixerView::setVisibleRange (double start, double end)
{
    JUCE_ASSERT_MESSAGE_THREAD

    range = {start, end};
    timeView->setVisibleRange (start, end);
    originalRow->setVisibleRange (start, end);

    if (stemsView != nullptr)
        stemsView->setVisibleRange (start, end);

    // Menus and command buttons look again only when an enabled state really changed.
    const auto enabled = enabledCommands();

    if (enabled != lastEnabledCommands)
    {
        lastEnabledCommands = enabled;
        commandManager->commandStatusChanged();
    }
}

// Moves the range so that the playhead is in its middle, keeping the width. With 0.2 to 0.4 and
// the playhead at 0.35 the shift is 0.05, giving 0.25 to 0.45. At 0.95 the shift of 0.65 would end
// at 1.05, so it is cut to 0.6 and the view stops at 0.8 to 1.0.
void TrackMixerView::centerAroundCurrentPosition()
{
    const auto p = timeView->getPlayHeadPosition();

    // A playhead outside the track has no place to centre on, so the range stays.
    if (p < 0.0 || p > 1.0)
        return;

    auto d = p - (range.start + range.end) * 0.5;

    if (range.start + d < 0.0)
        d = -range.start;
    else if (range.end + d > 1.0)
        d = 1.0 - range.end;

    // The shift is already limited; the clamp takes off rounding errors that could pass 0 or 1 by
    // a hair.
    setVisibleRange (clamp (range.start + d), clamp (range.end + d));
}

void TrackMixerView::applyScrollingMode()
{
    // Set first for every mode, so that leaving follow scrolling lets the playhead move by itself
    // again.
    timeView->setPlayHeadMovesWithTime (true);

    if (scrollingMode == noScrolling)
    {
        stopTimer();
    }
    else if (scrollingMode == pageScrolling)
    {
        startTimer (followPeriodMs);
    }
    else if (scrollingMode == followScrolling)
    {
        // The range carries the playhead along; it must not also move on its own.
        timeView->setPlayHeadMovesWithTime (false);
        startTimer (followPeriodMs);
    }
}

void TrackMixerView::setScrollingMode (ScrollingMode mode)
{
    // Changes this view only; the stored setting is not written here.
    scrollingMode = mode;
    applyScrollingMode();
}

ExportSources TrackMixerView::getExportSources() const
{
    if (stemsView == nullptr)
        return {};

    ExportSources sources;
    // Found once for the whole list, because a solo on one stem decides whether the others are
    // audible.
    const auto anySoloed = stemsView->isAnyStemSoloed();

    for (const auto& row : stemsView->getRows())
        sources.stems.push_back ({SeparatedTracksView::isStemAudible (*row, anySoloed), row->getTrackName()});

    sources.projectName = KovraValueTree::getString (projectNode(), ids::projectName);
    return sources;
}

//==============================================================================
bool TrackMixerView::canZoomIn() const
{
    return range_steps::canZoomIn (range);
}

bool TrackMixerView::canZoomOut() const
{
    return range_steps::canZoomOut (range);
}

bool TrackMixerView::canZoomToSelection() const
{
    return timeView->hasSelection();
}

bool TrackMixerView::canMoveLeft() const
{
    return range_steps::canMoveLeft (range);
}

bool TrackMixerView::canMoveRight() const
{
    return range_steps::canMoveRight (range);
}

void TrackMixerView::zoomIn()
{
    if (const auto next = range_steps::zoomIn (range))
    {
        // After the step the range is centred on the playhead, so zooming in closes in on the
        // playback position and not on the middle of the old range. Zooming out does not do this.
        show (*next);
        centerAroundCurrentPosition();
    }
}

void TrackMixerView::zoomOut()
{
    show (range_steps::zoomOut (range));
}

void TrackMixerView::zoomReset()
{
    setVisibleRange (0.0, 1.0);
}

void TrackMixerView::zoomToSelection()
{
    if (timeView->hasSelection())
        setVisibleRange (timeView->getSelectionBegin(), timeView->getSelectionEnd());
}

void TrackMixerView::moveLeft()
{
    show (range_steps::moveLeft (range));
}

void TrackMixerView::moveRight()
{
    show (range_steps::moveRight (range));
}

// An empty value means the step is not possible from here, and the range stays as it is.
void TrackMixerView::show (const std::optional<VisibleRange>& next)
{
    if (next.has_value())
        setVisibleRange (next->start, next->end);
}

//==============================================================================
const std::array<TrackMixerView::Command, 7>& TrackMixerView::getCommands()
{
    using View = TrackMixerView;
    namespace events = analytics_events;

    // The position in this table is also the command's bit in enabledCommands.
    static const std::array<Command, 7> table{{
        {CommandIDs::zoomIn, &View::canZoomIn, &View::zoomIn, events::zoomIn},
        {CommandIDs::zoomOut, &View::canZoomOut, &View::zoomOut, events::zoomOut},
        {CommandIDs::zoomReset, &View::isAlwaysEnabled, &View::zoomReset, events::zoomReset},
        {CommandIDs::zoomToSelection, &View::canZoomToSelection, &View::zoomToSelection,
         events::zoomToSelection},
        {CommandIDs::centerAroundCurrentPosition, &View::isAlwaysEnabled, &View::centerAroundCurrentPosition,
         events::centerAroundCurrentPosition},
        {CommandIDs::moveLeft, &View::canMoveLeft, &View::moveLeft, events::zoomMoveLeft},
        {CommandIDs::moveRight, &View::canMoveRight, &View::moveRight, events::zoomMoveRight},
    }};

    return table;
}

const TrackMixerView::Command* TrackMixerView::findCommand (juce::CommandID id)
{
    for (const auto& command : getCommands())
        if (command.id == id)
            return &command;

    return nullptr;
}

// Packs the enabled states into one number, so that two states can be compared at once. If only
// zoomIn, zoomReset and centerAroundCurrentPosition are enabled, bits 0, 2 and 4 give 1 + 4 + 16 =
// 21.
int TrackMixerView::enabledCommands() const
{
    auto mask = 0;

    for (size_t i = 0; i < getCommands().size(); ++i)
        if ((this->*getCommands()[i].isEnabled)())
            mask |= 1 << i;

    return mask;
}

void TrackMixerView::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& command : getCommands())
        commands.add (command.id);
}

void TrackMixerView::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    // An id from another target is left untouched.
    if (const auto* command = findCommand (id))
    {
        command_manager::fillCommandInfo (id, info);
        info.setActive ((this->*command->isEnabled)());
    }
}

// Returns false for an id that is not in the table, which tells the command manager that it was
// not handled here. The enabled state is not asked again: the steps do nothing when they are not
// possible. The event is logged after the run, even if the range did not change.
bool TrackMixerView::perform (const InvocationInfo& info)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto* command = findCommand (info.commandID);

    if (command == nullptr)
        return false;

    (this->*command->run)();
    analytics::logCommandEvent (command->event, info.invocationMethod);
    return true;
}

//==============================================================================
void TrackMixerView::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto dx = (double)wheel.deltaX;
    const auto dy = (double)wheel.deltaY;
    // Amounts are scaled by the visible width, so one wheel step moves the same share of the view
    // at any zoom.
    const auto width = range.getWidth();

    // With Shift or Ctrl the larger of the two axes scrolls: dy 0.5 at width 0.4 shifts by 0.4 *
    // 0.5 * 0.3 = 0.06. Without them a mainly vertical move zooms, here by 0.4 * -0.5 * 0.2 =
    // -0.04, and a mainly horizontal one scrolls. Equal axes count as horizontal.
    if (scrollsWithWheel (juce::ModifierKeys::currentModifiers))
        show (range_steps::shiftBy (range,
                                    width * ((std::abs (dy) > std::abs (dx) ? dy : dx) * wheelScrollFactor)));
    else if (std::abs (dy) > std::abs (dx))
        show (range_steps::zoomBy (range, width * (-dy * wheelZoomFactor)));
    else
        show (range_steps::shiftBy (range, -dx * wheelScrollFactor * width));
}

void TrackMixerView::mouseMagnify (const juce::MouseEvent&, float scaleFactor)
{
    // A scale of 1 changes nothing. 1.25 at width 0.4 gives -0.1, the same sign as turning the
    // wheel up.
    show (range_steps::zoomBy (range, (1.0 - (double)scaleFactor) * range.getWidth()));
}

void TrackMixerView::scrollBarMoved (juce::ScrollBar* bar, double)
{
    // The callback's number is only the start; both ends are taken from the bar.
    const auto current = bar->getCurrentRange();
    setVisibleRange (current.getStart(), current.getEnd());
}

void TrackMixerView::timerCallback()
{
    const auto p = timeView->getPlayHeadPosition();

    // A transport standing still costs one comparison per tick.
    if (p == lastPlayHeadPosition)
        return;

    // Turns the page once the playhead has left the range but is still on the track; the new page
    // starts at the playhead. From 0.2 to 0.4 with the playhead at 0.41 it becomes 0.41 to 0.61.
    // At 0.9 the page would end at 1.1, so it stops at 0.8 to 1.0.
    if (scrollingMode == pageScrolling && (p < range.start || p > range.end) && p >= 0.0 && p <= 1.0)
    {
        auto d = p - range.start;

        if (range.start + d < 0.0)
            d = -range.start;
        else if (range.end + d > 1.0)
            d = 1.0 - range.end;

        setVisibleRange (clamp (range.start + d), clamp (range.end + d));
    }
    else if (scrollingMode == followScrolling)
    {
        centerAroundCurrentPosition();
    }

    // Remembered even when the range did not move, so a user who scrolls away while playback
    // stands still is not pulled back.
    lastPlayHeadPosition = p;
}

//==============================================================================
void TrackMixerView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (palette::background));
}

void TrackMixerView::buildLayout()
{
    const auto width = (float)getWidth();

    layout.items.clear();
    layout.flexDirection = juce::FlexBox::Direction::column;
    layout.flexWrap = juce::FlexBox::Wrap::noWrap;
    layout.alignContent = juce::FlexBox::AlignContent::flexStart;
    layout.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    // An empty item that keeps the ruler's band free. The time view is not in this layout, since
    // it overlaps the rows; resized places it.
    layout.items.add (juce::FlexItem()
                          .withWidth (width)
                          .withHeight ((float)rulerBandHeight)
                          .withMinHeight ((float)rulerBandHeight));
    // The factor 0.125 is 75 / 600, the ratio to the stems' height, so both areas shrink alike.
    // With 90 px too few, the original gives up 10 and the stems 80, leaving 65 and 520. The
    // minimums, 30 of 75 and 240 of 600, are both 40 percent.
    layout.items.add (juce::FlexItem (*originalRow)
                          .withWidth (width)
                          .withFlex (0.125f, 0.125f, 75.0f)
                          .withMinHeight (30.0f)
                          .withMaxHeight (75.0f));

    // Without stems an empty item takes their space, so the original row has the same height with
    // or without them.
    auto stems = stemsView != nullptr ? juce::FlexItem (*stemsView) : juce::FlexItem();
    layout.items.add (
        stems.withWidth (width).withFlex (1.0f, 1.0f, 600.0f).withMinHeight (240.0f).withMaxHeight (600.0f));
    layoutWidth = getWidth();
}

void TrackMixerView::resized()
{
    // The items carry a fixed width and must be updated when the view's width changes; heights
    // follow from the flex values.
    if (getWidth() != layoutWidth)
    {
        for (auto& item : layout.items)
            item.width = (float)getWidth();

        layoutWidth = getWidth();
    }

    layout.performLayout (getLocalBounds());

    // Read after the layout pass, since the rows have their new positions only then. The time view
    // starts right of the control panels and ends with the last row.
    const auto bottom = stemsView != nullptr ? stemsView->getRowsBottom() : originalRow->getBottom();
    timeView->setBounds (controlPanelWidth, 0, getWidth() - controlPanelWidth, bottom);
}

} // namespace UI
