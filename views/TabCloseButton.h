#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** The close cross at the left end of a project tab.

    Hidden until the mouse is over its tab; over the cross itself a grey square
    appears behind it, and a release of the mouse (wherever it happens) sends a
    change message, which the tab passes on as its close request. For its first
    100 ms it draws nothing, so a tab made under the mouse does not flash a
    cross. Message thread only.
*/
class TabCloseButton : public juce::Component, public juce::ChangeBroadcaster
{
public:
    static constexpr int width = 20;
    static constexpr int height = 30;
    static constexpr juce::int64 quietPeriodMs = 100;

    TabCloseButton();

    void setShown (bool shouldBeShown);
    bool isShown() const noexcept { return shown; }
    bool isHovered() const noexcept { return hovered; }
    bool isPressed() const noexcept { return pressed; }

    /** Milliseconds since 1970 when the cross was made; the quiet period counts from here. */
    juce::int64 getCreationTime() const noexcept { return creationTime; }
    void setCreationTime (juce::int64 millisecondsSince1970) noexcept
    {
        creationTime = millisecondsSince1970;
    }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    bool shown = false;
    bool hovered = false;
    bool pressed = false;
    juce::int64 creationTime;
    juce::Rectangle<int> square;
    juce::Path cross;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabCloseButton)
};

} // namespace UI
