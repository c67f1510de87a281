#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "ui/ImageButtonEdged.h"
#include "ui/LookAndFeelKovraStems.h"
#include "ui/LookAndFeelKovraStemsLabelCropped.h"
#include "ui/Palette.h"
#include "views/SeparationButton.h"

#include <juce_analytics/juce_analytics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

namespace UI
{

class SeparationMenuView;

/** The separation panel between the central frame and the project tabs.

    Left to right: "Separation Options", one button per separation type
    joined into one segmented control (they serve the shown project), the
    separation menu's button with the animated logo mark, and a status line
    with a progress bar for the job the separation engine works on.

    It follows the root's "crt_project" (which project the buttons serve; the
    menu button is enabled only while a project is shown) and the root's
    "engine" node (status, progress, and the animation, which runs exactly
    while the engine works and does not wait for a sign-in). It writes nothing
    into the tree itself. The menu it opens belongs to the main component and
    is held here only weakly.

    Message thread only.
*/
class SeparationView : public juce::Component,
                       public KovraValueTreeListener,
                       public juce::ChangeListener,
                       public juce::Timer
{
public:
    static constexpr int separationButtonWidth = 100;
    static constexpr int separationButtonHeight = 30;
    static constexpr int animationPeriodMs = 25;

    SeparationView (KovraValueTree rootHandle, std::shared_ptr<SeparationMenuView> menu);
    ~SeparationView() override;

    /** Follows the root and its "engine" node. */
    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    void resized() override;

    /** The width each separation button is laid out at, at most: enough for the longest name. */
    int widestButtonWidth() const;

    /** The width at which the longest name of the buttons shows whole at its size. */
    int widestCaptionWidth() const;

    void timerCallback() override;

    /** The menu hid itself after a press outside it. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Shows the job's status and the name of the project with that index; nothing for -1. */
    void updateStatusLine (int projectIndex);

    void startAnimation();
    void stopAnimation();

    /** The menu button's top and right edge in the panel, where the main component puts the menu. */
    int getMenuButtonY() const;
    int getMenuButtonRight() const;

    juce::Label& getOptionsLabel() noexcept { return optionsLabel; }
    SeparationButton& getSeparationButton (int separationType)
    {
        return *separationButtons.at ((size_t)separationType);
    }
    ImageButtonEdged& getMenuButton() noexcept { return *menuButton; }
    juce::Label& getStatusLabel() noexcept { return *statusLabel; }
    juce::ProgressBar& getProgressBar() noexcept { return *progressBar; }
    double getProgress() const noexcept { return progress; }
    int getFrameIndex() const noexcept { return frameIndex; }

private:
    juce::ValueTree listenedTree() const { return rootListener.getNode(); }
    juce::ValueTree engineTree() const { return engineListener.getNode(); }

    void createSeparationButtons();
    void createMenuButton();
    void createStatus();
    void showMenuImage (const juce::Image& image);
    void menuButtonClicked();
    void showCurrentProject();
    void showEngineActivity();

    KovraValueTree rootTree;

    // Declared before the label it draws, so it outlives it.
    LookAndFeelKovraStemsLabelCropped croppedLookAndFeel;

    juce::Label optionsLabel;
    std::vector<std::unique_ptr<SeparationButton>> separationButtons;
    std::unique_ptr<ImageButtonEdged> menuButton;
    std::weak_ptr<SeparationMenuView> separationMenu;
    juce::Image menuIcon;
    std::vector<juce::Image> menuFrames;
    double progress = 0.0;
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::ProgressBar> progressBar;
    int frameIndex = 0;
    int displayedProjectIndex = -1;
    std::unique_ptr<juce::ButtonTracker> menuButtonTracker;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> rootListener{*this};
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> engineListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeparationView)
};

} // namespace UI
