#pragma once

#include "service/engine/JobRecord.h"
#include "service/http/HttpResponse.h"

#include <juce_core/juce_core.h>
#include <set>
#include <vector>

namespace engine
{

class SeparationThread;

/** The second phase of a separation job: one processing request per server job, then polling the
    server jobs until each has named its result files.

    A request whose result the project's cache entry already holds is neither
    sent nor polled. On the job's thread.
*/
class ProcessingPhase
{
public:
    explicit ProcessingPhase (SeparationThread& job);

    /** Returns when every server job has finished or the job must stop; throws
        exception::SeparationThreadProcessingFailed. */
    void run();

    /** The type's requests for the job's source, in the given request form, as addresses of the
        services API. */
    std::vector<juce::URL> createProcessingUrls (int method) const;

    /** What identifies a request in the project's cache entry. */
    static juce::String getRequestKey (const juce::URL& request);

private:
    SeparationThread& job;
    std::vector<juce::URL> processingRequests;

    /** Requests whose results are in the cache: neither sent nor polled. */
    std::set<size_t> skipped;

    /** Server jobs whose results are known. */
    std::set<size_t> done;

    int incompleteResults = 0, unreachablePolls = 0;

    void findCachedResults();
    std::vector<http::HttpResponse> sendProcessingRequests();
    http::HttpResponse sendProcessingRequest (const juce::URL& request);
    bool keepJobAddresses (const std::vector<http::HttpResponse>& responses);

    void pollJobs();
    bool takeCachedResults (size_t count);
    bool pollCycle (const std::vector<juce::URL>& addresses, double& progressSum);
    bool pollJob (size_t index, const juce::URL& address, double& progressSum);
    bool countSilentPoll (const juce::String& address);
    bool readPollReply (size_t index, const juce::var& reply);
    bool keepResult (size_t index, const JobRecord::JobResult& result);

    JUCE_DECLARE_NON_COPYABLE (ProcessingPhase)
};

} // namespace engine
