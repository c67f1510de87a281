#pragma once

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** Which stems of the shown separation are heard, as one table of rules.

    A stem is heard when the original track is not, its Mute is off and either
    its Solo is on or no unmuted stem is soloed: a muted stem never counts as
    soloed, so it cannot silence the others. The first rule that matches
    decides. Turning a Solo on switches the other Solos off unless exactly
    Shift or exactly Ctrl is held, which adds the stem to the soloed ones.
*/
class StemActivation
{
public:
    enum class Condition
    {
        off,
        on,
        any
    };

    struct Rule
    {
        Condition originalActivated;
        Condition mute;
        Condition solo;
        Condition unmutedStemSoloed;
        bool active;
    };

    static constexpr std::array<Rule, 5> rules{{
        {Condition::on, Condition::any, Condition::any, Condition::any, false},
        {Condition::off, Condition::on, Condition::any, Condition::any, false},
        {Condition::off, Condition::off, Condition::on, Condition::any, true},
        {Condition::off, Condition::off, Condition::off, Condition::on, false},
        {Condition::off, Condition::off, Condition::off, Condition::off, true},
    }};

    /** The stem is heard with the original track's own state. */
    static constexpr bool isActive (bool originalActivated, bool mute, bool solo, bool anySoloed)
    {
        for (const auto& rule : rules)
            if (matches (rule.originalActivated, originalActivated) && matches (rule.mute, mute) &&
                matches (rule.solo, solo) && matches (rule.unmutedStemSoloed, anySoloed))
                return rule.active;

        return false;
    }

    /** The stem is heard by its Solo and Mute alone, whatever the original track does; the export
        dialog's choice of stems for the mix. */
    static constexpr bool isAudible (bool mute, bool solo, bool anySoloed)
    {
        return isActive (false, mute, solo, anySoloed);
    }

    /** Whether the stem makes the others wait for their own Solo. */
    static constexpr bool countsAsSoloed (bool mute, bool solo) { return solo && ! mute; }

    /** Whether a Solo just turned on switches the other Solos off, by the keys held at that moment. */
    static bool soloIsExclusive (juce::ModifierKeys modifiers)
    {
        const auto flags = modifiers.getRawFlags();
        return flags != juce::ModifierKeys::shiftModifier && flags != juce::ModifierKeys::ctrlModifier;
    }

private:
    static constexpr bool matches (Condition condition, bool value)
    {
        return condition == Condition::any || (condition == Condition::on) == value;
    }
};

} // namespace UI
