#pragma once

#include <functional>
#include <juce_core/juce_core.h>

namespace test_support
{

/** Points HOME (and the XDG folders) at a fresh folder that is removed at exit. */
void useTemporaryHome();

/** Makes X protocol errors non-fatal; Xlib's own handler ends the process, and
    the framework installs its handler only for a real application. Call before
    the first window is made. */
void installNonFatalXErrorHandler();

/** The temporary home of this run. */
juce::File getTemporaryHome();

/** How long a test waits for something that must happen before it counts it as a failure.

    Every wait in the tests is a deadline that ends as soon as its condition holds, so a generous limit
    costs nothing when things work; all of them derive from this one. The default suits a loaded 2-core
    machine running the sanitizers. It is stretched by KZ_TEST_TIME_SCALE (a whole number, default 1)
    taken from the environment when the build is configured: CTest hands that number to every test and
    scales its per-test time-outs with it, so the value of a later ctest run's environment is not used.
    A test executable started by hand reads the variable from its own environment. `times` is for the
    few waits on whole-program work (an export of every format, a program run to its end).
*/
int waitLimitMs (int times = 1);

/** Polls the predicate, without running the message loop, until it holds or the wait limit passes;
    returns the predicate. */
bool waitUntil (const std::function<bool()>& done, int limitMs = waitLimitMs());

/** Runs the message loop until the predicate holds or the limit passes; returns the predicate. */
bool pumpMessagesUntil (const std::function<bool()>& done, int limitMs = waitLimitMs());

/** Runs the message loop for the given time: for what must *not* happen, or for events that arrive
    over a stretch of time; never as a bet that something finishes within it. */
void pumpMessagesFor (int milliseconds);

} // namespace test_support
