#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test_support
{

/** The smallest share of its size at which a text of the program's own layouts may be drawn. */
inline constexpr float smallestTextScale = 0.85f;

/** The least room a button's text leaves at each side of it. */
inline constexpr float smallestButtonMargin = 4.0f;

/** The texts in the component and those inside it, shown and not empty, that are drawn smaller than
    smallestTextScale of their size, or with a word broken: labels (but fields the user edits, which
    scroll) at the size the program's look-and-feel draws them, and buttons in the font it draws them in,
    and with smallestButtonMargin at each side.
    Each as "text (width x height, needs ...) drawn at N%". */
juce::StringArray textsWithoutRoom (juce::Component& root);

} // namespace test_support
