#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** Flex items of a fixed size. The framework's sized constructors also set minimum sizes, which the
    layouts of these panels and dialogs must not have: they are laid out smaller than they ask. */
juce::FlexItem fixedItem (float width, float height);
juce::FlexItem fixedItem (juce::Component& component, float width, float height);
juce::FlexItem fixedItem (juce::FlexBox& box, float width, float height);

/** Empties a box that is filled again at every layout, and sets its direction and alignment. */
void setUpBox (juce::FlexBox& box, juce::FlexBox::Direction direction, juce::FlexBox::AlignContent content,
               juce::FlexBox::JustifyContent justify);

} // namespace UI
