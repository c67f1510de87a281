#pragma once

namespace engine
{

/** Where a separation job stands.

    The numbers are public: the engine answers with them, the "engine" node of
    the runtime tree shows them and the views read them back, so a state keeps
    its number for good. The enumeration is unscoped for that reason: a state
    is stored, compared and published as an int.
*/
enum JobState : int
{
    /** In the engine's table, not started. */
    queued = 0,

    /** Started; waits for the sign-in when no Authorization header is held. */
    waitingForToken = 1,

    uploading = 2,

    /** The processing requests went out; the server jobs are pending. */
    requesting = 3,

    /** The server is processing. */
    processing = 4,

    downloading = 5,

    /** Results ready to be moved into the project. */
    finished = 6,

    failed = 7,

    /** Never stored: the answer for an id that is not in the engine's table, and the state of a status
        with no job. */
    noSuchJob = 8,

    cancelled = 9,

    /** The results were moved into the project's result directory. */
    installed = 10
};

/** True for the states of a started job that has not ended (waitingForToken to downloading). */
constexpr bool isRunningState (int state) noexcept
{
    return state >= waitingForToken && state <= downloading;
}

// The running states follow one another, so one range test covers them.
static_assert (waitingForToken + 1 == uploading && uploading + 1 == requesting &&
               requesting + 1 == processing && processing + 1 == downloading);

} // namespace engine
