#pragma once

#include "foundation/tree/KovraValueTree.h"
#include "foundation/tree/ScopedListener.h"
#include "ui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** The button of one separation type in the separation panel.

    It shows what the current project has of its type, from the project's
    node: nothing attached (state 0), nothing of the type yet (1: a click
    launches a separation), requested or running (2), finished and not shown
    (3: a click shows it), finished and shown (4). The finished states form
    the framework's radio group 1, so one button at most is on; the other
    states leave the group and do not toggle on click, so launching a
    separation never switches the shown one's button off. A click writes the
    request into the node (the project carries it out) and the button follows
    the node from there.

    Message thread only.
*/
class SeparationButton : public juce::TextButton, public KovraValueTree::Listener
{
public:
    enum State
    {
        noProject = 0,
        launchable = 1,
        processing = 2,
        selectable = 3,
        shown = 4
    };

    static constexpr int radioGroup = 1;
    static constexpr juce::uint32 outlineColour = palette::trough;

    /** A button for the separation type, with its translated name, in state 0 and attached to nothing. */
    explicit SeparationButton (int separationType);
    ~SeparationButton() override;

    /** Follows the project node under the handle (the root with the project's index prefix); raises
        KovraValueTreeException when there is no such node. */
    void attachTo (KovraValueTree projectHandle) override;

    /** Stops following the project and goes back to state 0. */
    void detach();

    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    /** Reads the state from the project node and shows it. */
    void updateState();

    /** Shows a state; showing the state already shown does nothing, except for state 0. */
    void setState (int newState);

    /** Asks the project for a separation of this type (the click of state 1). */
    void launchSeparation();

    /** Shows this separation (the click of state 3). */
    void selectSeparation();

    State getState() const noexcept { return static_cast<State> (state); }
    int getSeparationType() const noexcept { return separationType; }

private:
    juce::ValueTree projectNode() const { return projectListener.getNode(); }

    int state = noProject;
    const int separationType;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> projectListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeparationButton)
};

} // namespace UI
