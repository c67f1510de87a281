#pragma once

#include <juce_core/juce_core.h>

namespace engine
{

/** The pauses and limits of a separation job's conversation with the service.

    The defaults are the ones the program runs with; tests hand in shorter
    pauses through API::ServiceBehaviour, so a whole job fits in a few seconds.
*/
struct SeparationTiming
{
    /** Between two polling cycles while server jobs are still running. */
    int pollPauseMs = 1000;

    /** After a "Success" reply that does not name its result files yet. */
    int missingResultPauseMs = 1000;

    /** After a poll that got no reply. */
    int unreachablePauseMs = 5000;

    /** Between two attempts to take a lock that another thread holds. */
    int lockRetryMs = 10;

    /** How long a project's upload and results are reused. */
    juce::int64 cacheValidityMs = 86400000;

    int connectTimeoutMs = 10000;

    /** A transfer that moves nothing for this long is given up. */
    int stalledTransferSeconds = 30;
};

} // namespace engine
