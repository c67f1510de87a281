#pragma once

#include <juce_core/juce_core.h>

namespace test_support
{

/** A name server that does not answer, for one host name.

    While this exists, a lookup of `host` (the system's getaddrinfo(), which the transfer library
    calls on a thread of its own) waits until release() or the end of this object, then fails as
    an unanswered lookup does. Every other name is looked up as usual. The end of this object
    waits until every held lookup has returned.
*/
class HeldNameLookup
{
public:
    static constexpr const char* host = "unanswered-lookup.test";

    HeldNameLookup();
    ~HeldNameLookup();

    /** Waits until a lookup of the host has begun; false when none began within the wait limit. */
    bool waitUntilHeld() const;

    /** Whether a lookup of the host is being held right now. */
    bool isHolding() const;

    /** Lets the held lookups fail, and every later one at once. */
    void release();

    JUCE_DECLARE_NON_COPYABLE (HeldNameLookup)
};

} // namespace test_support
