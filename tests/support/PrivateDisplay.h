#pragma once

namespace test_support
{

/** Starts an X display of this test's own (Xvfb, width by height) and names it in DISPLAY for this
    process and everything it starts. Other tests' windows then neither cover its windows nor take their
    keyboard focus, and moving its pointer moves nobody else's. Call it before the process first meets a
    display. The server ends when its last client does, so it outlives the framework's connection and
    never the process. False when no display could be started. */
bool usePrivateDisplay (int width, int height);

} // namespace test_support
