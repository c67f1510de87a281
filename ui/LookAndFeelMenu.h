#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** Draws popup menu items and the menu bar, and picks the menu fonts by language. */
class LookAndFeelMenu : public juce::LookAndFeel_V4
{
public:
    LookAndFeelMenu();

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    /** MS Gothic as stored (height 14) in Japanese, else the default sans-serif font at height 18. */
    juce::Font getPopupMenuFont() override;

    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;

    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelMenu)
};

} // namespace UI
