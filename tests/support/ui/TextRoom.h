#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test_support
{

/** The smallest share of its size at which a text of the program's own layouts may be drawn. */
inline constexpr float smallestTextScale = 0.85f;

/** The texts in the component and those inside it, shown and not empty, that their boxes cannot hold at
    smallestTextScale of their size or more without breaking a word or being cut: labels (but fields the user
   edits, which scroll) as the program's look-and-feel draws them (wrapped between words where their boxes
   have the height), and buttons on one line. Each as "text (width x height, needs ...)". */
juce::StringArray textsWithoutRoom (juce::Component& root);

} // namespace test_support
