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
