#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "ui/LookAndFeelKovraStemsLabelCropped.h"
#include "ui/Palette.h"

#include <juce_analytics/juce_analytics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace UI
{

/** One separation in the separation menu: the project's name, the separation
    type with the job's status, a progress bar and a small cancel button.

    The menu's list makes and destroys it and hands it the engine's reports.
    Its cancel button asks the project to cancel the separation by appending
    the type to the project's "separation_to_cancel". The project takes the
    request before the write returns and removes the type from
    "pending_separation", which makes the list destroy this item; so the
    click only posts the request, and it is carried out after the click,
    while the item still exists. Message thread only.
*/
class SeparationMenuItem : public juce::Component, public KovraValueTreeListener
{
public:
    static constexpr int itemHeight = 65;

    /** An item for the project under the handle (the root with the project's index prefix). */
    SeparationMenuItem (KovraValueTree projectHandle, juce::String projectName, int separationType);
    ~SeparationMenuItem() override;

    /** Follows the project's node (and ignores its changes: the list passes them on). */
    void attachTo (KovraValueTree handle) override;

    /** Shows the separation type and the status of the job state 0 to 6; nothing for other states. */
    void updateStatusText();

    void setJobState (int state);
    void setProjectName (const juce::String& name);
    void setProgress (double value) noexcept { progress = value; }

    /** Asks the project to cancel this separation; the item may be gone when this returns. */
    void cancel();

    /** Appends a separation type to a project node's "separation_to_cancel", leaving the writer out. */
    static void requestCancel (juce::ValueTree projectNode, int separationType,
                               juce::ValueTree::Listener* writer);

    void resized() override;

    int getSeparationType() const noexcept { return separationType; }
    int getJobState() const noexcept { return jobState; }
    double getProgress() const noexcept { return progress; }
    juce::Label& getNameLabel() noexcept { return *nameLabel; }
    juce::Label& getDetailLabel() noexcept { return *detailLabel; }
    juce::ProgressBar& getProgressBar() noexcept { return *progressBar; }
    juce::DrawableButton& getCancelButton() noexcept { return *cancelButton; }

private:
    juce::ValueTree projectTree() const { return projectListener.getNode(); }

    void createCancelButton();

    /** The cancel click: the request is carried out once the click is over. */
    void postCancel();

    // Declared before the label it draws, so it outlives it.
    LookAndFeelKovraStemsLabelCropped croppedLookAndFeel;

    double progress = 0.0;
    int separationType;
    int jobState = 0;
    juce::String projectName;
    std::unique_ptr<juce::Label> nameLabel;
    std::unique_ptr<juce::Label> detailLabel;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<juce::Drawable> cancelIcon;
    std::unique_ptr<juce::Drawable> cancelIconOver;
    std::unique_ptr<juce::DrawableButton> cancelButton;
    std::unique_ptr<juce::ButtonTracker> cancelTracker;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> projectListener{*this};

    JUCE_DECLARE_WEAK_REFERENCEABLE (SeparationMenuItem)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeparationMenuItem)
};

} // namespace UI
