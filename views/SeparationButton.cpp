/*
 * Turns a project's separation properties into one of five looks for a button, and turns a click
 * into a write to the same node. attachTo and propertyChanged lead to updateState, which picks a
 * state by comparing the button's type with the node's values; setState then applies one row of
 * the look table, click handler included. The handlers leave this button out of the notification
 * of their own write, so launchSeparation waits for the node to change, while selectSeparation
 * sets the new state itself.
 */
#include "views/SeparationButton.h"

#include "foundation/tree/Identifiers.h"
#include "service/Separation.h"
#include "ui/Palette.h"

#include <cstdlib>

namespace UI
{

namespace
{
// What setState does with onClick. The rows marked unchanged keep the handler of the state before,
// but they also disable the button, so a mouse click does not reach it.
enum class Click
{
    unchanged,
    launch,
    select,
    nothing
};

/** How each state looks and what a click does; nullptr as tooltip word: the caption and "Separation" only. */
struct StateLook
{
    juce::uint32 buttonColour;
    juce::uint32 textColour;
    bool enabled;
    bool on;
    bool inRadioGroup;
    Click click;
    const char* tooltipWord;
};

// Indexed by the value of State, so the rows must stay in the order of that enum and a new state
// needs its row at its own index.
constexpr std::array<StateLook, 5> stateLooks{{
    {palette::panel, palette::lightText, false, false, false, Click::unchanged, "Launch"},
    {palette::panel, palette::lightText, true, false, false, Click::launch, "Launch"},
    {palette::processingButton, palette::trough, false, false, false, Click::unchanged, "Processing"},
    {palette::selectableButton, palette::background, true, false, true, Click::select, "Select"},
    {palette::selectedBlue, palette::lightText, true, true, true, Click::nothing, nullptr},
}};

const char* const separationWord = "Separation";

// A type outside the list gets an empty caption: with four types, 0 to 3 have a name, -1 and 4
// have none.
juce::String captionOf (int separationType)
{
    separations::initialiseSeparationTypes();

    return juce::isPositiveAndBelow (separationType, separations::getSeparationTypeCount())
               ? TRANS (separations::getSeparationName (separationType))
               : juce::String();
}
} // namespace

SeparationButton::SeparationButton (int type) : separationType (type)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setButtonText (captionOf (type));
    // state already holds noProject here, so this relies on setState letting state 0 through;
    // otherwise the colours, the disabling and the tooltip would not be applied. The caption has
    // to be set before, because the tooltip is built from it.
    setState (noProject);
    setWantsKeyboardFocus (false);
    setColour (juce::ComboBox::outlineColourId, juce::Colour (outlineColour));
}

SeparationButton::~SeparationButton()
{
    JUCE_ASSERT_MESSAGE_THREAD
}

void SeparationButton::attachTo (KovraValueTree projectHandle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    projectListener.attach (KovraValueTree::getChild (projectHandle, ids::project));
    updateState();
}

void SeparationButton::detach()
{
    JUCE_ASSERT_MESSAGE_THREAD

    projectListener.detach();
    setState (noProject);
}

void SeparationButton::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (! KovraValueTree::isSameType (changed, projectNode()))
        return;

    if (property == ids::selectedSeparation || property == ids::availableSeparation ||
        property == ids::pendingSeparation || property == ids::separationToCreate)
        updateState();
}

void SeparationButton::updateState()
{
    // Read as the C library reads a number: leading digits with a sign, 0 when there are none.
    const auto selected =
        std::atoi (KovraValueTree::getString (projectNode(), ids::selectedSeparation).toRawUTF8());
    const auto available = KovraValueTree::getIntArray (projectNode(), ids::availableSeparation);
    const auto pending = KovraValueTree::getIntArray (projectNode(), ids::pendingSeparation);

    // The order settles overlaps. With selected 2, available {2, 3} and pending {3, 4}, type 2 is
    // shown, 3 selectable, 4 processing and 5 launchable.
    if (selected == separationType)
        setState (shown);
    else if (available.contains (separationType))
        setState (selectable);
    else if (pending.contains (separationType))
        setState (processing);
    else
        setState (launchable);
}

void SeparationButton::setState (int newState)
{
    if (! juce::isPositiveAndBelow (newState, (int)stateLooks.size()) ||
        (newState == state && newState != noProject))
        return;

    const auto& look = stateLooks[(size_t)newState];

    // Both toggle positions get the same colours, so the look follows the state and not the toggle
    // that a click makes first.
    setColour (juce::TextButton::buttonColourId, juce::Colour (look.buttonColour));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (look.buttonColour));
    setColour (juce::TextButton::textColourOffId, juce::Colour (look.textColour));
    setColour (juce::TextButton::textColourOnId, juce::Colour (look.textColour));
    setEnabled (look.enabled);
    setToggleState (look.on, juce::dontSendNotification);

    // Outside the finished states a click must not toggle the button, nor switch the shown one off.
    setClickingTogglesState (look.inRadioGroup);
    // Joining the group while on switches off the group's other buttons under the same parent,
    // here without a notification. A button that leaves the shown state for one outside the group
    // has already been switched off above.
    setRadioGroupId (look.inRadioGroup ? radioGroup : 0, juce::dontSendNotification);

    switch (look.click)
    {
        case Click::launch:
            onClick = [this] { launchSeparation(); };
            break;
        case Click::select:
            onClick = [this] { selectSeparation(); };
            break;
        case Click::nothing:
            onClick = [] {};
            break;
        case Click::unchanged:
            break;
    }

    // For a caption X, state 1 gives "Launch X Separation" and state 4 gives "X Separation",
    // before translation.
    const auto caption = getButtonText() + " " + TRANS (separationWord);
    setTooltip (look.tooltipWord != nullptr ? TRANS (look.tooltipWord) + " " + caption : caption);

    repaint();
    state = newState;
}

// Appends to the list instead of replacing it, so requests still standing there survive: {1}
// becomes {1, 3} for type 3.
void SeparationButton::launchSeparation()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The button follows the project's answer ("pending_separation"), not its own request.
    auto requested = KovraValueTree::getIntArray (projectNode(), ids::separationToCreate);
    requested.add (separationType);
    KovraValueTree::setIntArrayExcludingListener (projectNode(), this, ids::separationToCreate, requested);
}

void SeparationButton::selectSeparation()
{
    JUCE_ASSERT_MESSAGE_THREAD

    setState (shown);
    // Stored as text, which updateState reads back as a number. The null undo manager means that
    // no undo step is recorded.
    projectNode().setPropertyExcludingListener (this, ids::selectedSeparation, juce::String (separationType),
                                                nullptr);
}

} // namespace UI
