/*
 * Measures label and combo box texts and builds the flex items and boxes that the panels lay out.
 * Text is measured in the font ApplicationFonts picks for that very text, and the result passes
 * through roomFor before it becomes an item's width. No state is kept between calls. Items made
 * from a component or a box refer to it rather than copy it, so both must stay in place until the
 * layout has run.
 */
#include "ui/FlexLayout.h"

#include "foundation/fonts/ApplicationFonts.h"
#include "ui/TextFitter.h"

#include <cmath>

namespace UI
{

namespace
{
/** The width of the text's longest word, where lines may break between words. */
float widestWordOf (const juce::String& text, const juce::Font& font)
{
    auto widest = 0.0f;

    // A limit of one pixel asks for a break at each gap between words, so the widest line that
    // comes back is the widest word. No lines give 0.
    for (const auto& word : TextFitter::wrap (text, font, 1.0f, TextFitter::Breaks::betweenWords))
        widest = juce::jmax (widest, font.getStringWidthFloat (word));

    return widest;
}
} // namespace

// A text 50.2 wide with a border of 10 gets 51 + 10 + 1 = 62.
float roomFor (float textWidth, int border)
{
    return std::ceil (textWidth) + (float)border + 1.0f;
}

// Adds up the widths set on the items, not laid-out bounds, so it can be asked before the box is
// laid out.
float widthOfItems (const juce::FlexBox& row)
{
    auto width = 0.0f;

    for (const auto& item : row.items)
        width += item.width + item.margin.left + item.margin.right;

    return width;
}

float widthToShow (const juce::Label& label)
{
    const auto text = label.getText();
    const auto font = ApplicationFonts::getFontShowing (text, label.getFont());
    return roomFor (font.getStringWidthFloat (text), label.getBorderSize().getLeftAndRight());
}

float widthToShow (const juce::Label& label, float laidOutWidth)
{
    return juce::jmax (laidOutWidth, widthToShow (label));
}

float widthOfLongestWord (const juce::Label& label)
{
    const auto text = label.getText();
    const auto font = ApplicationFonts::getFontShowing (text, label.getFont());
    return roomFor (widestWordOf (text, font), label.getBorderSize().getLeftAndRight());
}

int heightToShow (const juce::Label& label, int width, int laidOutHeight)
{
    // A word wider than the line is drawn a little smaller (never below 85%), which takes more lines.
    constexpr float smallestScale = 0.85f;
    const auto text = label.getText();
    const auto border = label.getBorderSize();
    const auto room = (float)(width - border.getLeftAndRight());
    auto font = ApplicationFonts::getFontShowing (text, label.getFont());
    const auto widestWord = widestWordOf (text, font);

    // With room for 90 and a word of 100, a height of 14 becomes 12.6; a word of 200 would ask for
    // 0.45 and is held at 0.85, giving 11.9. Where the border leaves no room, the font keeps its
    // full height.
    if (widestWord > room && room > 0.0f)
        font = font.withHeight (font.getHeight() * juce::jmax (smallestScale, room / widestWord));

    const auto lines = TextFitter::wrap (text, font, room, TextFitter::Breaks::betweenWords);
    // Three lines of height 14 with a border of 2 need 42 + 2 + 1 = 45.
    const auto needed =
        (int)std::ceil ((float)lines.size() * font.getHeight()) + border.getTopAndBottom() + 1;
    return juce::jmax (laidOutHeight, needed);
}

float widthToShow (juce::ComboBox& box, float laidOutWidth, float laidOutHeight)
{
    // The framework's combo box keeps 30 pixels beside its text for the arrow, and its label's border.
    constexpr float arrowRoom = 30.0f;

    // The font follows the box's height; a box not laid out yet is measured at the height it will have.
    juce::ComboBox sized;
    sized.setLookAndFeel (&box.getLookAndFeel());
    sized.setSize (juce::jmax (1, box.getWidth()),
                   box.getHeight() > 0 ? box.getHeight() : (int)laidOutHeight);
    const auto font = box.getLookAndFeel().getComboBoxFont (sized);
    // The measuring box only borrows the look and feel, so it lets go of it as soon as the font is
    // known.
    sized.setLookAndFeel (nullptr);
    const juce::Label measure;
    auto widest = laidOutWidth;

    // Every item counts, not just the selected one, so a new choice never needs a wider box.
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        const auto text = box.getItemText (i);
        const auto width = ApplicationFonts::getFontShowing (text, font).getStringWidthFloat (text);
        // An item 70.4 wide with a border of 10 needs 71 + 10 + 1, then 30 for the arrow and 2
        // spare: 114.
        widest = juce::jmax (widest,
                             roomFor (width, measure.getBorderSize().getLeftAndRight()) + arrowRoom + 2.0f);
    }

    return widest;
}

juce::FlexItem fixedItem (float width, float height)
{
    return juce::FlexItem().withWidth (width).withHeight (height);
}

juce::FlexItem fixedItem (juce::Component& component, float width, float height)
{
    return juce::FlexItem (component).withWidth (width).withHeight (height);
}

juce::FlexItem fixedItem (juce::FlexBox& box, float width, float height)
{
    return juce::FlexItem (box).withWidth (width).withHeight (height);
}

juce::FlexItem centred (const juce::FlexItem& item)
{
    return item.withAlignSelf (juce::FlexItem::AlignSelf::center);
}

juce::FlexItem flexibleSpace (float grow)
{
    // Of 40 pixels left over, spaces with grow 1 and 3 take 10 and 30.
    return juce::FlexItem().withFlex (grow);
}

juce::FlexBox makeBox (juce::FlexBox::Direction direction, juce::FlexBox::AlignItems alignItems,
                       juce::FlexBox::JustifyContent justify)
{
    juce::FlexBox box;
    box.flexDirection = direction;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::center;
    box.alignItems = alignItems;
    box.justifyContent = justify;
    return box;
}

juce::FlexBox centredBox (juce::FlexBox::Direction direction)
{
    return makeBox (direction, juce::FlexBox::AlignItems::center, juce::FlexBox::JustifyContent::center);
}

void setUpBox (juce::FlexBox& box, juce::FlexBox::Direction direction, juce::FlexBox::AlignContent content,
               juce::FlexBox::JustifyContent justify)
{
    // The box is kept between layouts, so without this the items would pile up at each one.
    // alignItems is not touched: a caller that needs a certain value sets it afterwards.
    box.items.clear();
    box.flexDirection = direction;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = content;
    box.justifyContent = justify;
}

} // namespace UI
