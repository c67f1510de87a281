#pragma once

#include "foundation/commands/CommandManagerTarget.h"
#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "ui/ExportSources.h"
#include "views/OriginalTrackView.h"
#include "views/SeparatedTracksView.h"
#include "views/TimeView.h"
#include "views/VisibleRange.h"

#include <array>
#include <memory>
#include <optional>

namespace UI
{

/** The track area of one open project: the ruler band, the original track's
    row and the rows of the separation the project shows, with the time strip
    over their waveform column.

    It owns the visible range and changes it through the seven zoom and move
    commands, the wheel (zoom; with exactly Shift or Ctrl held, or sideways,
    scroll), the magnify gesture, the strip's scroll bar and, in the page and
    follow scrolling modes ("zoom_scrolling"), a 50 ms timer that keeps the
    playhead in view. It rebuilds the stem rows when the project's
    "selected_separation" names another separation or new results replace the
    shown one ("separation_created"), drops them when nothing is selected, and
    gathers the shown stems for the export dialog. Message thread only.
*/
class TrackMixerView : public juce::Component,
                       public KovraValueTreeListener,
                       public command_manager::CommandManagerTarget,
                       public juce::ScrollBar::Listener,
                       public juce::Timer
{
public:
    enum ScrollingMode
    {
        noScrolling = 0,
        pageScrolling = 1,
        followScrolling = 2
    };

    static constexpr int rulerBandHeight = 40;
    static constexpr int followPeriodMs = 50;

    /** Builds the area of the project under the handle (the root with the project's index prefix);
        raises KovraValueTreeException when the project or a node it shows is incomplete. */
    TrackMixerView (KovraValueTree projectHandle, std::shared_ptr<juce::AudioThumbnailCache> thumbnailCache);
    ~TrackMixerView() override;

    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    /** Shows the stems of the separation named by a "selected_separation" value; "-1" shows none. */
    void showSeparation (const juce::String& value);

    /** Rebuilds the stem rows when the results of the type replaced the nodes of the shown separation. */
    void showReplacedSeparation (int type);

    /** Logs "load_separation" with the separation type's translated name. */
    static void logLoadSeparation (int type);

    /** Shows that part of the track everywhere; the callers keep it inside 0..1. */
    void setVisibleRange (double start, double end);

    /** Moves the range, keeping its width, so that the playhead sits in its middle where it can. */
    void centerAroundCurrentPosition();

    void applyScrollingMode();
    void setScrollingMode (ScrollingMode mode);
    int getScrollingMode() const noexcept { return scrollingMode; }

    /** The shown stems, heard or not by their Solo and Mute, and the project's name. */
    ExportSources getExportSources() const;

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    VisibleRange getVisibleRange() const noexcept { return range; }
    TimeView& getTimeView() const noexcept { return *timeView; }
    OriginalTrackView& getOriginalRow() const noexcept { return *originalRow; }
    SeparatedTracksView* getStemsView() const noexcept { return stemsView.get(); }

private:
    juce::ValueTree projectNode() const { return projectListener.getNode(); }

    struct Command;
    static const std::array<Command, 7>& getCommands();
    static const Command* findCommand (juce::CommandID id);

    bool isAlwaysEnabled() const { return true; }
    bool canZoomIn() const;
    bool canZoomOut() const;
    bool canZoomToSelection() const;
    bool canMoveLeft() const;
    bool canMoveRight() const;

    void zoomIn();
    void zoomOut();
    void zoomReset();
    void zoomToSelection();
    void moveLeft();
    void moveRight();

    /** Shows the range a step gives; a step that gives none leaves the range as it is. */
    void show (const std::optional<VisibleRange>& next);

    int enabledCommands() const;
    void makeStemsView (const juce::String& value);
    void removeStemsView();
    void buildLayout();

    juce::SharedResourcePointer<juce::ApplicationCommandManager> commandManager;
    std::shared_ptr<juce::AudioThumbnailCache> cache;
    std::unique_ptr<TimeView> timeView;
    std::unique_ptr<OriginalTrackView> originalRow;
    std::unique_ptr<SeparatedTracksView> stemsView;
    juce::FlexBox layout;
    int layoutWidth = 0;
    VisibleRange range;
    int scrollingMode = noScrolling;
    double lastPlayHeadPosition = 0.0;
    int lastEnabledCommands = -1;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> projectListener{*this};
    ScopedListener<juce::ScrollBar, juce::ScrollBar::Listener> scrollBarListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackMixerView)
};

} // namespace UI
