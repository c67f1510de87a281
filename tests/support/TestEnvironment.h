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

/** Runs the message loop until the predicate holds or the time-out passes; returns the predicate. */
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 5000);

/** Runs the message loop for the given time. */
void pumpMessagesFor (int milliseconds);

} // namespace test_support
