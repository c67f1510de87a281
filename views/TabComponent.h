#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** The invisible content of a project tab: which project the tab stands for,
    and that project's name and unsaved-changes flag as its node says.

    It follows the project's node and sends a change message whenever the name
    or the flag is read again from the model; the project tabs then rename the
    tab or move its "*". Message thread only.
*/
class TabComponent : public juce::Component, public KovraValueTreeListener, public juce::ChangeBroadcaster
{
public:
    /** Follows the project node under the handle (the root with the project's index prefix);
        raises KovraValueTreeException when the node or its name or flag is missing. */
    TabComponent (KovraValueTree projectHandle, int projectIndex);

    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    int getProjectIndex() const noexcept { return projectIndex; }
    const juce::String& getProjectName() const noexcept { return projectName; }
    bool isModified() const noexcept { return modified; }

private:
    juce::ValueTree projectNode() const { return projectListener.getNode(); }

    const int projectIndex;
    juce::String projectName;
    bool modified = false;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> projectListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabComponent)
};

} // namespace UI
