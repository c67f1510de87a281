/*
 * Sends a job's processing requests to the service and polls the server jobs they start until each
 * has result addresses. A request keeps one index throughout: the requests, responses, job
 * addresses, job results and the skipped and done sets all use it, so no list may be compacted.
 * Cached requests enter skipped before sending and done before the first poll; polling ends when
 * done holds every index. A false return from a helper means the job is stopping, while failures
 * leave as exceptions.
 */
#include "service/engine/ProcessingPhase.h"

#include "foundation/exceptions/Exceptions.h"
#include "service/Separation.h"
#include "service/SeparationRequest.h"
#include "service/ServerSelector.h"
#include "service/engine/ProjectCache.h"
#include "service/engine/SeparationThread.h"
#include "service/engine/ServiceRequests.h"

namespace engine
{

namespace
{
constexpr int maxUnreachablePolls = 5;
constexpr int maxIncompleteResults = 10;

namespace keys
{
const char* const url = "url";
const char* const progress = "progress";
const char* const status = "status";
const char* const stem = "stem";
const char* const stemless = "stemless";
} // namespace keys

namespace replies
{
const char* const running = "Running";
const char* const success = "Success";
const char* const failed = "Failed";
} // namespace replies

// A JSON body set by createProcessingUrls wins; without one, the URL's parameters go out as form
// fields, which is why the caller passes the address without its query.
http::HttpRequest& withRequestBody (http::HttpRequest& post, const juce::URL& request)
{
    if (request.getPostData().isNotEmpty())
        return post.withBody (request.getPostData(), "application/json");

    juce::StringPairArray parameters;

    for (int p = 0; p < request.getParameterNames().size(); ++p)
        parameters.set (request.getParameterNames()[p], request.getParameterValues()[p]);

    return post.withFormParameters (parameters);
}
} // namespace

ProcessingPhase::ProcessingPhase (SeparationThread& jobToRun) : job (jobToRun) {}

void ProcessingPhase::run()
{
    job.markRequesting();

    // The first job to ask settles the method for the project's cache entry, and later ones get
    // that value back whatever the selector then says. The method shapes the requests and so their
    // cache keys; a change between jobs could make stored results unfindable.
    const auto method =
        ProjectCache::fixSeparationMethod (job.getProjectId(), API::ServerSelector::getSeparationMethod());
    processingRequests = createProcessingUrls (method);
    findCachedResults();

    const auto responses = sendProcessingRequests();

    // On a stop there can be fewer responses than requests, so this test has to come before
    // keepJobAddresses, which indexes them.
    if (job.shouldStop() || ! keepJobAddresses (responses))
        return;

    pollJobs();
}

std::vector<juce::URL> ProcessingPhase::createProcessingUrls (int method) const
{
    juce::String storageBase, apiBase;
    API::ServerSelector::getServerUrls (storageBase, apiBase);

    std::vector<juce::URL> addresses;

    for (const auto& request :
         separations::createRequests (job.getSeparationType(), job.getSourceAddress(), method))
    {
        auto address = juce::URL (apiBase).getChildURL (request.path);

        if (request.parameters.size() > 0)
            address = address.withParameters (request.parameters);

        if (request.body.isNotEmpty())
            address = address.withPOSTData (request.body);

        addresses.push_back (address);
    }

    return addresses;
}

juce::String ProcessingPhase::getRequestKey (const juce::URL& request)
{
    // Address with query, then JSON body: two requests to one path that differ only in their body
    // get different keys.
    return request.toString (true) + "--" + request.getPostData();
}

void ProcessingPhase::findCachedResults()
{
    for (size_t i = 0; i < processingRequests.size(); ++i)
        if (ProjectCache::findResult (job.getProjectId(), getRequestKey (processingRequests[i])).has_value())
            skipped.insert (i);
}

//==============================================================================
std::vector<http::HttpResponse> ProcessingPhase::sendProcessingRequests()
{
    std::vector<http::HttpResponse> responses;

    for (size_t i = 0; i < processingRequests.size(); ++i)
    {
        if (job.shouldStop())
            return responses;

        // An empty response holds the place of a skipped request, so that response i still belongs
        // to request i.
        responses.push_back (skipped.count (i) > 0 ? http::HttpResponse()
                                                   : sendProcessingRequest (processingRequests[i]));
    }

    return responses;
}

http::HttpResponse ProcessingPhase::sendProcessingRequest (const juce::URL& request)
{
    for (;;)
    {
        // Read anew on each pass, since a refused header has to be replaced before the retry. The
        // same copy goes to waitForToken, so the job can tell whether a newer one has arrived
        // meanwhile.
        const auto header = job.getAuthorization().getHeader();
        auto post = requests::makeRequest (request.toString (false), job.getTiming())
                        .withMethod ("POST")
                        .withHeaderLines (header)
                        .withRedirects (requests::maxRedirects)
                        .withAbortCheck (job.abortCheck());
        auto response = withRequestBody (post, request).perform();

        // Comes before the reply test, because an aborted transfer may leave no reply and would
        // then be thrown as a failure.
        if (job.shouldStop())
            return {};

        if (! response.hasReply())
            throw exception::SeparationThreadProcessingFailed (text::MessageText (
                "Failed to send processing request : server error on %1", {request.toString (true)}));

        // Only 201 counts as accepted. Another code ends the job, unless isRefusal takes it for a
        // refused token; then the loop sends the request again.
        if (response.statusCode == 201)
            return response;

        if (! requests::isRefusal (response.statusCode))
            throw exception::SeparationThreadProcessingFailed (text::MessageText (
                "Processing request failed with code %1", {juce::String (response.statusCode)}));

        job.waitForToken (header);

        if (job.shouldStop())
            return {};
    }
}

bool ProcessingPhase::keepJobAddresses (const std::vector<http::HttpResponse>& responses)
{
    std::vector<juce::URL> addresses (processingRequests.size());

    for (size_t i = 0; i < processingRequests.size(); ++i)
    {
        if (job.shouldStop())
            return false;

        // Leaves an empty URL at this index. It is never requested, because takeCachedResults
        // marks the index done before polling starts.
        if (skipped.count (i) > 0)
            continue;

        const auto address =
            responses[i].getBodyJson().getProperty (keys::url, {}).toString().replace ("http://", "https://");

        // Each poll carries the bearer token to this address.
        if (! requests::isSecureAddress (address))
            throw exception::SeparationThreadProcessingFailed (
                text::MessageText ("Processing request returned no valid job address"));

        addresses[i] = juce::URL (address);
    }

    return job.setJobAddresses (addresses);
}

//==============================================================================
void ProcessingPhase::pollJobs()
{
    const auto addresses = job.getJobAddresses();
    const auto count = addresses.size();

    // The order matters: prepareJobResults makes the empty slots that takeCachedResults fills by
    // index.
    if (! job.prepareJobResults (count) || ! takeCachedResults (count))
        return;

    for (;;)
    {
        double progressSum = 0.0;

        if (! pollCycle (addresses, progressSum))
            return;

        // With four server jobs, two done, one at 50 percent and one at 0, the sum is 1 + 1 + 0.5
        // + 0 = 2.5 out of 4.
        job.setPollingProgress (progressSum, count);

        // Tested before the pause, so a job whose requests were all cached ends after one cycle
        // without a poll or a wait.
        if (done.size() == count)
            return;

        // Server jobs take minutes; asking again at once only loads the service.
        if (! job.pauseOrExit (job.getTiming().pollPauseMs))
            return;
    }
}

bool ProcessingPhase::takeCachedResults (size_t count)
{
    for (const auto index : skipped)
    {
        if (index >= count)
            continue;

        if (job.shouldStop())
            return false;

        const auto cached =
            ProjectCache::findResult (job.getProjectId(), getRequestKey (processingRequests[index]));

        if (! job.setJobResult (index, cached.value_or (JobRecord::JobResult())))
            return false;

        done.insert (index);
    }

    return true;
}

bool ProcessingPhase::pollCycle (const std::vector<juce::URL>& addresses, double& progressSum)
{
    for (size_t i = 0; i < addresses.size(); ++i)
    {
        if (job.shouldStop())
            return false;

        if (done.count (i) > 0)
            progressSum += 1.0;
        else if (! pollJob (i, addresses[i], progressSum))
            return false;
    }

    return true;
}

bool ProcessingPhase::pollJob (size_t index, const juce::URL& address, double& progressSum)
{
    const auto header = job.getAuthorization().getHeader();
    const auto response = requests::makeRequest (address.toString (true), job.getTiming())
                              .withHeaderLines (header)
                              .withRedirects (requests::maxRedirects)
                              .withAbortCheck (job.abortCheck())
                              .perform();

    if (job.shouldStop())
        return false;

    // A service in trouble (5xx) is as good as silent.
    const bool replied = response.hasReply() && response.statusCode < 500;

    // A refused poll adds no progress and leaves unreachablePolls as it was; the server job is
    // asked again in the next cycle with the header then held.
    if (replied && requests::isRefusal (response.statusCode))
    {
        job.waitForToken (header);
        return true;
    }

    if (! replied)
        return countSilentPoll (address.toString (true));

    unreachablePolls = 0;
    const auto reply = response.getBodyJson();
    // The reply's 0 to 100 becomes 0 to 1: 45 adds 0.45, 130 is held at 1.0, and a missing
    // property adds 0.
    progressSum += juce::jlimit (0.0, 1.0, (double)reply.getProperty (keys::progress, 0) / 100.0);
    return readPollReply (index, reply);
}

bool ProcessingPhase::countSilentPoll (const juce::String& address)
{
    // The counter is shared by all server jobs. Five silent polls are reported as attempts 1/5 to
    // 5/5 and waited out; the sixth finds the counter at 5 and throws. An answer from any server
    // job that is not a refusal sets it back to 0.
    if (unreachablePolls == maxUnreachablePolls)
        throw exception::SeparationThreadProcessingFailed (text::MessageText (
            "Separation canceled, exceeded the maximum attempt of connection to the server at .%1",
            {address}));

    ++unreachablePolls;
    job.postError (exception::ServerError (text::MessageText ("Can't reach server at %1", {address})),
                   "Unable to reach the server. Will try again in a few seconds. Attempt " +
                       juce::String (unreachablePolls) + "/" + juce::String (maxUnreachablePolls));

    return job.pauseOrExit (job.getTiming().unreachablePauseMs);
}

bool ProcessingPhase::readPollReply (size_t index, const juce::var& reply)
{
    const auto status = reply.getProperty (keys::status, {}).toString();

    if (status == replies::running)
    {
        job.markProcessingIfRequested();
        return true;
    }

    if (status == replies::failed)
        throw exception::SeparationThreadProcessingFailed (
            text::MessageText ("Separation server indicates a failure on the separation process."));

    // An unknown or missing status counts as pending, so the server job is polled again.
    if (status != replies::success)
        return true;

    // Counted before the addresses are looked at and set back by keepResult. Ten incomplete
    // successes with no complete one between them are waited out; the eleventh makes the counter
    // 11 and fails the job.
    ++incompleteResults;
    const JobRecord::JobResult result{reply.getProperty (keys::stem, {}).toString(),
                                      reply.getProperty (keys::stemless, {}).toString()};

    if (result.first.isNotEmpty() && result.second.isNotEmpty())
        return keepResult (index, result);

    if (incompleteResults > maxIncompleteResults)
        throw exception::SeparationThreadProcessingFailed (
            text::MessageText ("Server failed to save the result file"));

    // Success may be the first status seen, with no Running before it, so the state moves on here
    // too.
    job.setState (JobState::processing);
    return job.pauseOrExit (job.getTiming().missingResultPauseMs);
}

bool ProcessingPhase::keepResult (size_t index, const JobRecord::JobResult& result)
{
    incompleteResults = 0;

    if (! job.setJobResult (index, result))
        return false;

    ProjectCache::storeResult (job.getProjectId(), getRequestKey (processingRequests[index]), result);
    done.insert (index);
    return true;
}

} // namespace engine
