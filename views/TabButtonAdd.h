#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** The "+" tab at the end of the tab row.

    A release of the mouse on it sends a change message, on which the project
    tabs ask for an import; it never becomes the current tab by a click.
    Message thread only.
*/
class TabButtonAdd : public juce::TabBarButton, public juce::ChangeBroadcaster
{
public:
    /** The tab's name in the tab bar. */
    static constexpr const char* tabName = "+";

    explicit TabButtonAdd (juce::TabbedButtonBar& bar);

    void mouseUp (const juce::MouseEvent&) override;
    void clicked (const juce::ModifierKeys&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    int getBestTabLength (int depth) override;

private:
    // Never reached (the click with modifiers above does not call it); declared so it is not hidden.
    void clicked() override {}

    juce::Path plus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabButtonAdd)
};

} // namespace UI
