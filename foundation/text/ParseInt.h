#pragma once

#include <juce_core/juce_core.h>

namespace text
{

/** An int the way the framework reads one (leading blanks, a sign, the leading digits; 0 without
    digits), with numbers beyond the int range held at its ends instead of overflowing.

    Project files, settings and the model tree all keep some numbers as text that a user or an
    older version may have written; each of them reads those numbers through here. */
int parseInt (const juce::String& text);

} // namespace text
