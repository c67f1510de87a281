/*
 * Joins the node's type and the fault into one text before the base is built, so getMessage()
 * returns all of it.
 */
#include "foundation/exceptions/KovraValueTreeException.h"

#include <juce_data_structures/juce_data_structures.h>

KovraValueTreeException::KovraValueTreeException (const juce::String& text, const juce::ValueTree& tree)
    : KovraException ("KovraValueTreeException : " + tree.getType().toString() + " : " + text)
{
}
