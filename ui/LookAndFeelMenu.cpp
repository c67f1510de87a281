/*
 * Draws popup menu rows and the menu bar's background, and chooses the font for both by language.
 * A row is laid out by cutting strips off one rectangle: the icon column from the left, the
 * submenu arrow from the right, and the text and shortcut share what remains. The order of those
 * cuts therefore decides where each part lands.
 */
#include "ui/LookAndFeelMenu.h"

#include "foundation/fonts/ApplicationFonts.h"
#include "ui/Palette.h"

namespace UI
{

namespace
{
const juce::Colour menuBackground{palette::panel};
constexpr float popupMenuFontHeight = 18.0f;
constexpr float inactiveItemOpacity = 0.3f;
} // namespace

LookAndFeelMenu::LookAndFeelMenu()
{
    setColour (juce::PopupMenu::backgroundColourId, menuBackground);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, menuBackground.darker (0.4f));
}

void LookAndFeelMenu::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                         bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                         bool hasSubMenu, const juce::String& text,
                                         const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                         const juce::Colour* textColourToUse)
{
    // Separators have no text or icon to place, so the framework draws them.
    if (isSeparator)
    {
        juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked,
                                                 hasSubMenu, text, shortcutKeyText, icon, textColourToUse);
        return;
    }

    const auto textColour =
        textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour);
    }

    // Must follow the colour calls above, because setting a colour replaces the opacity too. The
    // faded colour carries on to the tick, the arrow and the shortcut.
    if (! isActive)
        g.setOpacity (inactiveItemOpacity);

    // A language's name is written in its own script, which the menu's font may lack.
    auto font = ApplicationFonts::getFontShowing (text, getPopupMenuFont());
    const auto maxFontHeight = (float)area.getHeight() / 1.3f;

    // A row 22 pixels high allows about 16.9, so the 18-pixel font is made smaller; from 24 pixels
    // up it keeps its size.
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    // The column is taken off even when there is neither icon nor tick, so the texts of all rows
    // start at the same place. A row 24 high leaves r at 22, giving a column 27 wide.
    const auto iconArea =
        r.removeFromLeft (juce::jmin (r.getWidth(), (5 * r.getHeight()) / 4)).reduced (3).toFloat();

    // An icon takes the place of the tick, so a ticked item with an icon shows the icon.
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        const auto arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        // Removing the arrow's strip from r also keeps the text and the shortcut clear of it.
        const auto x = (float)r.removeFromRight (juce::jmin (r.getWidth(), (int)arrowHeight)).getX();
        const auto y = (float)(r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (x, y - arrowHeight * 0.5f, x, y + arrowHeight * 0.5f, x + 0.6f * arrowHeight, y);
        g.fillPath (arrow);
    }

    r.removeFromRight (3);

    juce::AttributedString attributed;
    attributed.append (text, font, textColour);
    attributed.setJustification (juce::Justification::centredLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    layout.createLayout (attributed, (float)r.getWidth());
    layout.draw (g, r.toFloat());

    if (shortcutKeyText.isNotEmpty())
    {
        // Smaller and slightly narrower than the item's text, since both are drawn in the same
        // rectangle, from opposite ends.
        g.setFont (font.withHeight (font.getHeight() * 0.75f).withHorizontalScale (0.95f));
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font LookAndFeelMenu::getPopupMenuFont()
{
    if (isJapaneseLanguage())
        return ApplicationFonts::getMsGothicFont();

    return juce::Font (popupMenuFontHeight, juce::Font::plain);
}

void LookAndFeelMenu::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool,
                                             juce::MenuBarComponent& menuBar)
{
    const auto colour = menuBar.findColour (juce::TextButton::buttonColourId).withAlpha ((juce::uint8)204);

    juce::Rectangle<int> r (width, height);

    g.setColour (colour.contrasting (0.15f));
    // The one-pixel lines are cut off before the gradient is filled, so it does not paint over
    // them: in a bar 24 high it covers rows 1 to 22.
    g.fillRect (r.removeFromTop (1));
    g.fillRect (r.removeFromBottom (1));

    g.setGradientFill (juce::ColourGradient::vertical (colour, 0.0f, colour.darker (0.2f), (float)height));
    g.fillRect (r);
}

juce::Font LookAndFeelMenu::getMenuBarFont (juce::MenuBarComponent& menuBar, int, const juce::String&)
{
    // The height replaces the one the menu font comes with, so the bar's text follows the bar in
    // both cases: 24 pixels give 16.8.
    return getPopupMenuFont().withHeight ((float)menuBar.getHeight() * 0.7f);
}

} // namespace UI
