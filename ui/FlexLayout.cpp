#include "ui/FlexLayout.h"

namespace UI
{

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

void setUpBox (juce::FlexBox& box, juce::FlexBox::Direction direction, juce::FlexBox::AlignContent content,
               juce::FlexBox::JustifyContent justify)
{
    box.items.clear();
    box.flexDirection = direction;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = content;
    box.justifyContent = justify;
}

} // namespace UI
