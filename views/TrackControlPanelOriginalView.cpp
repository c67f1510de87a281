/*
 * Ties a toggle button to the "activated" property of the original-track node. A click writes the
 * new state to the node; a change in the node comes back through propertyChanged() and sets the
 * button silently, so the two never trigger each other in a loop. The name label and the button
 * are placed in a row by a flex box built once in the constructor.
 */
#include "views/TrackControlPanelOriginalView.h"

#include "foundation/analytics/AnalyticsEvents.h"
#include "foundation/tree/Identifiers.h"

namespace UI
{

TrackControlPanelOriginalView::TrackControlPanelOriginalView (KovraValueTree projectHandle,
                                                              const juce::String& title)
    : TrackControlPanelView (projectHandle, title), sourceButton (juce::translate ("Source"))
{
    sourceButton.setWantsKeyboardFocus (false);
    sourceButton.setClickingTogglesState (true);
    // The button has already flipped its state when onClick runs, so this writes the new value.
    sourceButton.onClick = [this] { write (originalNode(), ids::activated, sourceButton.getToggleState()); };
    setTextButtonColours (sourceButton);
    sourceButton.setTooltip (juce::translate ("Activate Original Source"));
    addAndMakeVisible (sourceButton);

    attachTo (projectHandle);
    buildLayout();

    // The tracker listens to the button and logs its clicks. It is declared after the button and
    // therefore destroyed before it.
    sourceTracker =
        std::make_unique<juce::ButtonTracker> (sourceButton, analytics_events::buttonOriginalTrackSource);
}

TrackControlPanelOriginalView::~TrackControlPanelOriginalView()
{
    // The flex items hold plain pointers to the label and the button, so they are dropped while
    // both still exist.
    layout.items.clear();
}

void TrackControlPanelOriginalView::buildLayout()
{
    layout.flexDirection = juce::FlexBox::Direction::row;
    layout.flexWrap = juce::FlexBox::Wrap::noWrap;
    layout.alignContent = juce::FlexBox::AlignContent::center;
    layout.justifyContent = juce::FlexBox::JustifyContent::spaceAround;
    layout.alignItems = juce::FlexBox::AlignItems::stretch;
    // Items are appended, so a second call would lay out each component twice. At a width of 200
    // the 40 px left over put the label at x 10 and the button at x 130.
    layout.items.add (juce::FlexItem (nameLabel).withWidth (100.0f).withHeight (20.0f));
    layout.items.add (juce::FlexItem (sourceButton).withWidth (60.0f).withHeight (20.0f));
}

void TrackControlPanelOriginalView::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    originalListener.attach (KovraValueTree::getChild (handle, ids::originalTrack));
    // With a notification, setting the state would run onClick and write the value just read back
    // to the node.
    sourceButton.setToggleState (KovraValueTree::getBool (originalNode(), ids::activated),
                                 juce::dontSendNotification);
}

void TrackControlPanelOriginalView::propertyChanged (juce::ValueTree& changed,
                                                     const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (KovraValueTree::isSameType (changed, originalNode()) && property == ids::activated)
        sourceButton.setToggleState (KovraValueTree::getBool (changed, ids::activated),
                                     juce::dontSendNotification);
}

void TrackControlPanelOriginalView::resized()
{
    layout.performLayout (getLocalBounds());
}

} // namespace UI
