#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** Flex items of a fixed size. The framework's sized constructors also set minimum sizes, which the
    layouts of these panels and dialogs must not have: they are laid out smaller than they ask. */
juce::FlexItem fixedItem (float width, float height);
juce::FlexItem fixedItem (juce::Component& component, float width, float height);
juce::FlexItem fixedItem (juce::FlexBox& box, float width, float height);

/** The item, kept in the middle of its line across the box's direction. */
juce::FlexItem centred (const juce::FlexItem& item);

/** The width a box needs for a text of the given width with the given border around it: whole pixels,
    and one more, as the framework's text layout rounds. Every width a layout gives a text comes from here. */
float roomFor (float textWidth, int border);

/** The width the items of a row take, with their margins: what the row needs of its box. */
float widthOfItems (const juce::FlexBox& row);

/** The width a label needs to show its whole text on one line at its font's full size: the least a
    layout gives a label whose translation may be longer than the text it was laid out for. */
float widthToShow (const juce::Label& label);

/** The larger of the width a layout gives the label and the width it needs. */
float widthToShow (const juce::Label& label, float laidOutWidth);

/** The width the label's longest word needs at its font's full size, with the label's border. */
float widthOfLongestWord (const juce::Label& label);

/** The larger of the height a layout gives the label and the height its text needs wrapped between
    words at the given width, at its font's full size. */
int heightToShow (const juce::Label& label, int width, int laidOutHeight);

/** The larger of the width a layout gives the combo box and the width at which it shows each of its
    items whole beside its arrow, in the font of a box of its height (the height the layout gives it,
    where it has none yet). */
float widthToShow (juce::ComboBox& box, float laidOutWidth, float laidOutHeight);

/** Empty room that takes the given share of what its box has left over. */
juce::FlexItem flexibleSpace (float grow);

/** A box made afresh at every layout: one line in the direction, lines centred. */
juce::FlexBox makeBox (juce::FlexBox::Direction direction, juce::FlexBox::AlignItems alignItems,
                       juce::FlexBox::JustifyContent justify);

/** A box that keeps its items in the middle both ways. */
juce::FlexBox centredBox (juce::FlexBox::Direction direction);

/** Empties a box that is filled again at every layout, and sets its direction and alignment. */
void setUpBox (juce::FlexBox& box, juce::FlexBox::Direction direction, juce::FlexBox::AlignContent content,
               juce::FlexBox::JustifyContent justify);

} // namespace UI
