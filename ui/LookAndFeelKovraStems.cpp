/*
 * Sets the program's colours and draws button, combo box and label text in fonts that can show it,
 * fitted to the space there is. A button's font is built in steps, each calling the one before: a
 * size from the height, a family with the glyphs of the text, then narrowing or shrinking to the
 * width. The methods that ask how wide a button should be stop at the second step. Label text is
 * first broken into lines with a fitting font, then drawn without further wrapping. Fonts are
 * worked out at each call from the control's present state, not stored.
 */
#include "ui/LookAndFeelKovraStems.h"

#include "foundation/fonts/ApplicationFonts.h"
#include "ui/FlexLayout.h"
#include "ui/Palette.h"
#include "ui/TextFitter.h"

#include <cmath>

namespace UI
{

namespace
{
struct ColourSetting
{
    int colourId;
    juce::uint32 argb;
};

constexpr ColourSetting colourScheme[] = {
    {juce::PopupMenu::backgroundColourId, palette::panel},
    {juce::PopupMenu::highlightedBackgroundColourId, palette::background},
    {juce::ResizableWindow::backgroundColourId, palette::background},
    {juce::ListBox::backgroundColourId, palette::background},
    {juce::ListBox::textColourId, palette::lightText},
    {juce::ListBox::outlineColourId, palette::outline},
    {juce::ComboBox::backgroundColourId, palette::background},
    {juce::ComboBox::textColourId, palette::lightText},
    {juce::ComboBox::outlineColourId, palette::outline},
    {juce::ProgressBar::foregroundColourId, palette::accentBlue},
    {juce::ProgressBar::backgroundColourId, palette::trough},
};

constexpr float maxControlFontHeight = 14.0f;
// Pixels kept free at each side of a button's text, hence doubled wherever a width is worked out.
constexpr int buttonTextMargin = 5;
constexpr float minimumHorizontalScale = 0.8f;

// Looks at the component and its direct parent; one without a parent is judged by itself.
bool isDisabledHere (const juce::Component& component)
{
    const auto* parent = component.getParentComponent();
    return ! component.isEnabled() || (parent != nullptr && ! parent->isEnabled());
}

juce::Font applicationFontOfHeight (float height)
{
    // Going through a font first applies the framework's height limits.
    return getApplicationFont().withHeight (juce::Font (height).getHeight());
}
} // namespace

LookAndFeelKovraStems::LookAndFeelKovraStems()
{
    // The base class constructor has already run, so these values replace the menu colours it set:
    // the highlighted row becomes palette::background instead of a darkened panel colour.
    for (const auto& setting : colourScheme)
        setColour (setting.colourId, juce::Colour (setting.argb));
}

juce::Font LookAndFeelKovraStems::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A button 20 pixels high gets 12-pixel text; from about 24 pixels up the limit of 14 holds.
    return applicationFontOfHeight (juce::jmin (maxControlFontHeight, (float)buttonHeight * 0.6f));
}

juce::Font LookAndFeelKovraStems::getButtonFontShowing (juce::TextButton& button)
{
    return ApplicationFonts::getFontShowing (button.getButtonText(),
                                             getTextButtonFont (button, button.getHeight()));
}

juce::Font LookAndFeelKovraStems::getFittedButtonFont (juce::TextButton& button)
{
    const auto text = button.getButtonText();
    const auto font = getButtonFontShowing (button);
    // A button narrower than its two margins gives 0 here, not a negative room that would turn the
    // scale negative.
    const auto room = (float)juce::jmax (0, button.getWidth() - 2 * buttonTextMargin);
    const auto width = font.getStringWidthFloat (text);

    // A translation may be longer than the button was made for: smaller text still reads, cut text does not.
    // Narrower letters keep it readable longer than smaller ones, so the text first narrows, then shrinks.
    if (width <= room)
        return font;

    // The division is sound because the width is greater than a room of at least 0; empty text,
    // with width 0, has already returned.
    const auto scale = room / width;

    if (scale >= minimumHorizontalScale)
        return font.withHorizontalScale (scale);

    // Both reductions multiply to the needed scale. With text 100 wide at height 14 and room for
    // 60, the scale is 0.6: letters narrow to 0.8 and the height drops to 14 * 0.6 / 0.8 = 10.5,
    // so the width is 100 * 0.8 * 0.75 = 60.
    return font.withHorizontalScale (minimumHorizontalScale)
        .withHeight (font.getHeight() * scale / minimumHorizontalScale);
}

// Measures in the full-size font, not the fitted one: the fitted font depends on the present
// width, so a squeezed button would ask for no more than its squeezed width. The font size comes
// from the button's height, which must be set before this is called.
int LookAndFeelKovraStems::getWidthToShowText (juce::TextButton& button)
{
    return (int)roomFor (getButtonFontShowing (button).getStringWidthFloat (button.getButtonText()),
                         2 * buttonTextMargin);
}

int LookAndFeelKovraStems::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    const auto font =
        ApplicationFonts::getFontShowing (button.getButtonText(), getTextButtonFont (button, buttonHeight));
    // The height is added as padding, half of it at each side of the centred text: text 50.2 wide
    // in a button 24 high gives 51 + 24 = 75. The size follows the height passed in, not the
    // button's own, which may not be set yet.
    return (int)std::ceil (font.getStringWidthFloat (button.getButtonText())) + buttonHeight;
}

void LookAndFeelKovraStems::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getFittedButtonFont (button);
    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);

    if (isDisabledHere (button))
        colour = colour.withMultipliedAlpha (0.5f);

    juce::AttributedString attributed;
    attributed.append (button.getButtonText(), font, colour);
    attributed.setJustification (juce::Justification::centred);
    // The fitted font already makes the text fit on one line; wrapping could still split it on a
    // rounding difference.
    attributed.setWordWrap (juce::AttributedString::none);

    juce::TextLayout layout;
    layout.createLayout (attributed, (float)button.getWidth());
    layout.draw (g, button.getLocalBounds().toFloat());
}

juce::Font LookAndFeelKovraStems::getComboBoxFont (juce::ComboBox& box)
{
    // The limit of 14 is reached at a height of about 17 pixels; a box 16 high gets 13.6.
    return applicationFontOfHeight (juce::jmin (maxControlFontHeight, (float)box.getHeight() * 0.85f));
}

juce::Typeface::Ptr LookAndFeelKovraStems::getTypefaceForFont (const juce::Font& font)
{
    // Text that names a family of its own keeps it, in Japanese too; the replacement is for
    // requests for the default sans-serif name.
    if (font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName() || ! isJapaneseLanguage())
        return LookAndFeelMenu::getTypefaceForFont (font);

    // The family has one style: a bold request is drawn in its regular one.
    auto japanese = font;
    japanese.setTypefaceName (ApplicationFonts::getMsGothicFont().getTypefaceName());
    return juce::Typeface::createSystemTypefaceFor (japanese);
}

void LookAndFeelKovraStems::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                        juce::DirectoryContentsDisplayComponent* list,
                                                        juce::FilePreviewComponent* preview,
                                                        juce::ComboBox* currentPathBox,
                                                        juce::TextEditor* filenameBox,
                                                        juce::Button* goUpButton)
{
    // Must come first: the code below moves the left edge of a box that this call has placed.
    LookAndFeelMenu::layoutFileBrowserComponent (browser, list, preview, currentPathBox, filenameBox,
                                                 goUpButton);

    if (filenameBox == nullptr || currentPathBox == nullptr)
        return;

    // The label sizes itself to its text, up to the room left of the box it is attached to.
    for (auto* child : browser.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child);
            label != nullptr && label->getAttachedComponent() == filenameBox)
        {
            const auto needed = (int)widthToShow (*label);
            const auto left = juce::jmax (filenameBox->getX(), currentPathBox->getX() + needed);
            // The right edge stays where it is, and the left goes no further than half of the
            // right edge's position, so a long label cannot use up the box. With the path box at
            // 8, a label needing 90 and the name box from 50 to 400, the left edge becomes min
            // (98, 200) = 98.
            filenameBox->setBounds (
                filenameBox->getBounds().withLeft (juce::jmin (left, filenameBox->getRight() / 2)));
        }
    }
}

TextFitter::Fitted LookAndFeelKovraStems::fitLabelText (juce::Label& label, const juce::String& text)
{
    // This must stay the same area as in drawLabelShowing, or text would be fitted to one box and
    // drawn in another.
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
    return TextFitter::fit (text, ApplicationFonts::getFontShowing (text, label.getFont()), area);
}

void LookAndFeelKovraStems::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawLabelShowing (g, label, label.getText());
}

void LookAndFeelKovraStems::drawLabelShowing (juce::Graphics& g, juce::Label& label, const juce::String& text)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto alpha = isDisabledHere (label) ? 0.5f : 1.0f;

    // While the label is edited its editor shows the text, so just the background and the outline
    // are drawn.
    if (! label.isBeingEdited())
    {
        // Broken into lines here, between characters too where the text has no spaces, and made smaller
        // where the lines would not fit: the framework's layout breaks at spaces only.
        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
        const auto fitted = fitLabelText (label, text);

        juce::AttributedString attributed;
        attributed.append (fitted.text, fitted.font,
                           label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        attributed.setJustification (label.getJustificationType());
        attributed.setWordWrap (juce::AttributedString::none);

        juce::TextLayout layout;
        // The extra pixel of height gives slack to lines that fill the area to its edge.
        layout.createLayout (attributed, area.getWidth(), area.getHeight() + 1.0f);
        layout.draw (g, area);
    }

    // Drawn last so that the outline lies over the text; it fades with the text when disabled,
    // while the background keeps its full colour.
    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

} // namespace UI
