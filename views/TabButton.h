#pragma once

#include "foundation/tree/ScopedListener.h"
#include "ui/LookAndFeelKovraStemsLabelCropped.h"
#include "views/TabCloseButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** The tab of one open project: its name, a "*" right after it while the
    project has unsaved changes, and the close cross while the mouse is over it.

    A press selects the tab (on the press, not the release). A release on the
    close cross is passed on as this button's change message, which the project
    tabs turn into a close request. The tab is always 150 pixels long; a name
    that does not fit is cut and ended with "...", and the "*" never passes the
    end of the title. Message thread only.
*/
class TabButton : public juce::TabBarButton, public juce::ChangeListener, public juce::ChangeBroadcaster
{
public:
    static constexpr int tabLength = 150;
    static constexpr int modifiedMarkerWidth = 15;
    static constexpr int markerGap = 5;
    static constexpr int titleEndMargin = 10;

    TabButton (const juce::String& name, juce::TabbedButtonBar& bar);
    ~TabButton() override;

    /** Marks the selected project tab: its texts turn light, the others grey. */
    void setActive (bool active);
    bool getActive() const noexcept { return isActive; }

    void showCloseButton (bool shouldShow);
    void setModified (bool isModified);

    /** Shows the "*" after the name while modified, and sets the tooltip to the name. */
    void updateModifiedMarker();

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getModifiedLabel() noexcept { return modifiedLabel; }
    TabCloseButton& getCloseButton() noexcept { return *closeButton; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;
    int getBestTabLength (int depth) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void setTextColour (juce::Colour colour);

    LookAndFeelKovraStemsLabelCropped croppedLookAndFeel;
    juce::Label titleLabel;
    juce::Label modifiedLabel;
    bool modified = false;
    bool isActive = false;

    // Owned by the base as its extra component; made in the constructor.
    TabCloseButton* closeButton = nullptr;
    std::unique_ptr<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> closeListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabButton)
};

} // namespace UI
