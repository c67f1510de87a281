#pragma once

namespace API
{

/** The service's threads that belong to the process rather than to a window: the separation
    engine with its jobs, and the look-up of the token key.

    Left alone they would run until the process exits, after the framework has shut down, and the
    engine would post its status to a message loop that no longer exists. The program stops them
    once its window is gone and before the framework shuts down; the tests stop them the same way.
*/
class BackgroundWork
{
public:
    /** Stops the separation engine, whose jobs abort their transfers and end their threads, and
        waits for the key look-up; makes neither when it was never started. Message thread; may
        run more than once. */
    static void stop();
};

} // namespace API
