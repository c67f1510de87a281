#pragma once

#include <juce_core/juce_core.h>
#include <map>

/** The kinds of stem a separation can produce: 0 "Vocals", 1 "Drums", 2 "Bass", 3 "Backing", 4 "Other".

    The names are the English words; every user translates at the point of use.
    The same numbers are the "type" of a stem-track node and of a "track"
    element of the project file. Message thread only.
*/
const std::map<int, juce::String>& getStemTypeNames();

/** The name of a stem type; a number outside the table gets an entry with an empty name, which is returned.
 */
const juce::String& getStemTypeName (int type);
