#pragma once

#include <juce_core/juce_core.h>

namespace test_support
{

/** A port on 127.0.0.1 that refuses connections for as long as this exists.

    The port is held bound but never listened on: connections to it are refused, and no server of
    a test running beside this one can be given it meanwhile (a port merely found free could be).
*/
class ClosedPort
{
public:
    ClosedPort();
    ~ClosedPort();

    int getPort() const noexcept { return port; }

    /** https://127.0.0.1:<port> followed by the path given. */
    juce::String getAddress (const juce::String& path = {}) const;

private:
    int handle = -1;
    int port = 1;

    JUCE_DECLARE_NON_COPYABLE (ClosedPort)
};

} // namespace test_support
