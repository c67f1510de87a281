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

juce::FlexItem centred (const juce::FlexItem& item)
{
    return item.withAlignSelf (juce::FlexItem::AlignSelf::center);
}

juce::FlexItem flexibleSpace (float grow)
{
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
    box.items.clear();
    box.flexDirection = direction;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = content;
    box.justifyContent = justify;
}

} // namespace UI
