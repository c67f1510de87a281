#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "ui/DrawableButtonEdged.h"
#include "ui/LevelMeter.h"
#include "ui/LevelMeterLookAndFeel.h"
#include "ui/LookAndFeelLabel.h"
#include "ui/VolumeSlider.h"

#include <juce_analytics/juce_analytics.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** The transport bar along the top of the main window.

    From left to right: the logo, the import, open and save buttons, the
    playback position, the back, play/pause and loop buttons, the export
    button, and the master volume above the output level meter.

    It follows the root's "transport_player" node: position, play state, loop
    state and volume are shown from it, and back, play and loop are enabled
    only while "loaded" is true. The user's transport actions are written back
    into the same node with the bar left out of the notification, where the
    transport player picks them up. The four file buttons only invoke their
    commands, so they act and enable exactly as the menu entries do.

    Message thread only.
*/
class HeadControlView : public juce::Component, public KovraValueTreeListener
{
public:
    /** How close, in pixels, the volume slider pulls to unity gain. */
    static constexpr double magnetThresholdPixels = 10.0;

    /** Builds the bar on the root handle; raises KovraValueTreeException when the root has
        no "transport_player" node or the node lacks a property the bar reads. */
    explicit HeadControlView (KovraValueTree rootHandle);
    ~HeadControlView() override;

    /** Follows the handle's "transport_player" node and brings every control up to date. */
    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    /** Shows a position, as minutes, seconds and milliseconds. */
    void showTime (double seconds);

    /** The time text of a position: "%02d:%02d:%03d", each part truncated, minutes wrapping at 60. */
    static juce::String formatTime (double seconds);

    /** Hands the level meter the source it shows (kept by weak reference). */
    void setMeterSource (FFAU::LevelMeterSource* source);

    void resized() override;

    juce::ImageComponent& getLogo() noexcept { return logo; }
    DrawableButtonEdged& getImportButton() noexcept { return importButton; }
    DrawableButtonEdged& getOpenButton() noexcept { return openButton; }
    DrawableButtonEdged& getSaveButton() noexcept { return saveButton; }
    juce::Label& getTimeLabel() noexcept { return timeLabel; }
    DrawableButtonEdged& getBackButton() noexcept { return backButton; }
    DrawableButtonEdged& getPlayButton() noexcept { return playButton; }
    DrawableButtonEdged& getLoopButton() noexcept { return loopButton; }
    DrawableButtonEdged& getExportButton() noexcept { return exportButton; }
    VolumeSlider& getVolumeSlider() noexcept { return volumeSlider; }
    FFAU::LevelMeter& getLevelMeter() noexcept { return levelMeter; }

private:
    juce::ValueTree transportNode() const { return transportListener.getNode(); }

    void createButtons();
    void createTimeLabel();
    void createVolumeSlider();
    void createLevelMeter();
    void buildLayout();
    void buildButtonGroups();
    void buildCentreRow();
    void buildMeterColumn();

    void enableTransportButtons (bool loaded);
    void showPlayState (int state);

    void volumeChanged();
    void loopClicked();
    void playClicked();
    void backClicked();

    template <typename Value>
    void write (const juce::Identifier& property, const Value& value);

    // Buttons bound to commands keep the manager's address: it must outlive them.
    juce::SharedResourcePointer<juce::ApplicationCommandManager> commandManager;

    // Each look-and-feel is declared before the component it draws, so it outlives it.
    LookAndFeelLabel timeLabelLookAndFeel;
    FFAU::LevelMeterLookAndFeel meterLookAndFeel;

    juce::ImageComponent logo;
    std::unique_ptr<juce::Drawable> importIcon;
    DrawableButtonEdged importButton;
    std::unique_ptr<juce::Drawable> openIcon;
    DrawableButtonEdged openButton;
    std::unique_ptr<juce::Drawable> saveIcon;
    DrawableButtonEdged saveButton;
    juce::Label timeLabel;
    std::unique_ptr<juce::Drawable> backIcon;
    DrawableButtonEdged backButton;
    std::unique_ptr<juce::Drawable> playIcon;
    std::unique_ptr<juce::Drawable> pauseIcon;
    DrawableButtonEdged playButton;
    std::unique_ptr<juce::Drawable> loopIcon;
    std::unique_ptr<juce::Drawable> loopLitIcon;
    DrawableButtonEdged loopButton;
    std::unique_ptr<juce::Drawable> exportIcon;
    DrawableButtonEdged exportButton;
    VolumeSlider volumeSlider{magnetThresholdPixels};
    FFAU::LevelMeter levelMeter;
    std::unique_ptr<juce::ButtonTracker> backTracker;
    std::unique_ptr<juce::ButtonTracker> playTracker;
    std::unique_ptr<juce::ButtonTracker> loopTracker;

    juce::FlexBox mainRow;
    juce::FlexBox fileGroup;
    juce::FlexBox transportGroup;
    juce::FlexBox centreRow;
    juce::FlexBox meterColumn;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> transportListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeadControlView)
};

} // namespace UI
