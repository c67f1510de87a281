#pragma once

#include "foundation/tree/ScopedListener.h"
#include "ui/Palette.h"
#include "ui/StrengthSlider.h"
#include "ui/VolumeSlider.h"
#include "views/TrackControlPanelView.h"

#include <juce_analytics/juce_analytics.h>

namespace UI
{

/** The control panel of one stem: its name, the joined Solo ("S") and Mute
    ("M") toggles, the "Volume" slider and the "De-bleed" row with its strength
    slider and its power toggle, which lights up in the stem's colour.

    Every control writes its property of the stem node ("solo", "mute", "gain",
    "strength", "bypass") with the panel left out of the notification, and the
    panel follows the node when something else writes those properties. The
    rows read Solo and Mute from the buttons to decide which stems are heard,
    and tell the panel whether its stem is (setActive): an inactive stem's
    De-bleed toggle and strength slider are disabled and its symbol greyed.
*/
class TrackControlPanelStemView : public TrackControlPanelView
{
public:
    static constexpr double magnetThresholdPixels = 6.0;
    static constexpr double defaultStrength = 4.0;
    static constexpr juce::uint32 iconWhite = palette::white;
    static constexpr juce::uint32 iconBlack = palette::black;
    static constexpr juce::uint32 iconGrey = palette::grey;

    /** Follows the stem node under the handle; the key (key code 0: none) clicks the De-bleed toggle.
        Raises KovraValueTreeException when the node or one of its properties is missing. */
    TrackControlPanelStemView (KovraValueTree stemHandle, const juce::String& title, juce::Colour colour,
                               juce::KeyPress shortcutKey);
    ~TrackControlPanelStemView() override;

    void resized() override;
    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    bool isSoloed() const noexcept { return soloButton.getToggleState(); }
    bool isMuted() const noexcept { return muteButton.getToggleState(); }

    /** Writes the Solo toggle's state to the node. */
    void writeSoloState();

    /** Switches Solo off without a click, and writes it. */
    void clearSolo();

    /** Shows whether the stem is heard; nothing happens when that is already shown. */
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    /** The De-bleed toggle's colour when on, and its images, for a stem type. */
    void setStemColour (int type);

    /** Moves the strength slider (its change handler runs later) and, if asked, writes "strength". */
    void setStrength (double value, bool writeToNode);

    /** Shows the node's "bypass" on the De-bleed toggle. */
    void setBypass (bool bypass);

    /** Moves the Volume slider (its change handler runs later and writes the value back). */
    void setGain (float gain);

    juce::TextButton& getSoloButton() noexcept { return soloButton; }
    juce::TextButton& getMuteButton() noexcept { return muteButton; }
    VolumeSlider& getVolumeSlider() noexcept { return volumeSlider; }
    juce::Label& getDebleedLabel() noexcept { return debleedLabel; }
    StrengthSlider& getStrengthSlider() noexcept { return strengthSlider; }
    juce::DrawableButton& getDebleedButton() noexcept { return debleedButton; }
    const juce::Drawable* getOffIcon() const noexcept { return offIcon.get(); }
    const juce::Drawable* getOnIcon() const noexcept { return onIcon.get(); }

private:
    juce::ValueTree stemNode() const { return stemListener.getNode(); }

    void createSoloAndMute();
    void createVolumeSlider();
    void createDebleedRow();
    void createTrackers();
    void buildLayout();
    void setDebleedImages();
    void updateStrengthEnablement();

    juce::TextButton soloButton{"S"};
    std::unique_ptr<juce::ButtonTracker> soloTracker;
    juce::TextButton muteButton{"M"};
    std::unique_ptr<juce::ButtonTracker> muteTracker;
    VolumeSlider volumeSlider{magnetThresholdPixels};
    juce::Label debleedLabel;
    StrengthSlider strengthSlider;
    std::unique_ptr<juce::Drawable> offIcon;
    std::unique_ptr<juce::Drawable> onIcon;
    juce::DrawableButton debleedButton{"debleed", juce::DrawableButton::ImageOnButtonBackground};
    const juce::Colour colour;
    const juce::KeyPress shortcutKey;
    bool active = true;
    juce::FlexBox rootBox;
    juce::FlexBox soloMuteBox;
    juce::FlexBox nameRow;
    juce::FlexBox upperBlock;
    juce::FlexBox volumeRow;
    juce::FlexBox debleedRow;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> stemListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackControlPanelStemView)
};

} // namespace UI
