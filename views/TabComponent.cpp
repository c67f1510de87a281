/*
 * Keeps a copy of one project's name and unsaved flag for its tab. attachTo() finds the project
 * node and reads both values; propertyChanged() then refreshes whichever one changed and sends a
 * change message, after which listeners read the getters. An index of -1 follows no node and
 * leaves the name empty and the flag false.
 */
#include "views/TabComponent.h"

#include "foundation/tree/Identifiers.h"

namespace UI
{

TabComponent::TabComponent (KovraValueTree projectHandle, int index)
    : KovraValueTreeListener (projectHandle), projectIndex (index)
{
    attachTo (projectHandle);
}

void TabComponent::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (projectIndex == -1)
        return;

    // Must come before the reads below, because projectNode() returns the node this listener
    // holds.
    projectListener.attach (KovraValueTree::getChild (handle, ids::project));

    modified = KovraValueTree::getBool (projectNode(), ids::statusChanged);
    projectName = KovraValueTree::getString (projectNode(), ids::projectName);
}

void TabComponent::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! KovraValueTree::isSameType (changed, projectNode()))
        return;

    if (property == ids::projectName)
        projectName = KovraValueTree::getString (changed, ids::projectName);
    else if (property == ids::statusChanged)
        modified = KovraValueTree::getBool (changed, ids::statusChanged);
    else
        return;

    // Sent after the copy is updated; changes made in quick succession may reach listeners as one
    // callback.
    sendChangeMessage();
}

} // namespace UI
