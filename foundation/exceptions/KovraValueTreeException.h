#pragma once

#include "foundation/exceptions/KovraException.h"

namespace juce
{
class ValueTree;
}

/** Raised by the typed getters of the value-tree handle and by its child look-up.

    The message names the node that was read: "KovraValueTreeException : ",
    the node's type, " : " and the fault, so a log entry tells which node of
    the model went wrong.
*/
class KovraValueTreeException : public exception::KovraException
{
public:
    KovraValueTreeException (const juce::String& message, const juce::ValueTree& tree);
};
