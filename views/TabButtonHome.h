#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** The home tab, drawn as a house.

    A release of the mouse on it sends a change message, on which the project
    tabs show the home page; the framework's own click handling never makes it
    the current tab. Message thread only.
*/
class TabButtonHome : public juce::TabBarButton, public juce::ChangeBroadcaster
{
public:
    /** The tab's name in the tab bar. */
    static constexpr const char* tabName = "home";

    explicit TabButtonHome (juce::TabbedButtonBar& bar);

    void mouseUp (const juce::MouseEvent&) override;
    void clicked (const juce::ModifierKeys&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    int getBestTabLength (int depth) override;

    const juce::Drawable* getIcon() const noexcept { return icon.get(); }

private:
    // Never reached (the click with modifiers above does not call it); declared so it is not hidden.
    void clicked() override {}

    std::unique_ptr<juce::Drawable> icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabButtonHome)
};

} // namespace UI
