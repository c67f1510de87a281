#include "service/engine/SeparationThread.h"

#include "foundation/errors/ErrorHandler.h"
#include "service/Separation.h"
#include "service/SeparationRequest.h"
#include "service/ServerSelector.h"
#include "service/auth/TokenStore.h"
#include "service/engine/PatientLock.h"
#include "service/engine/ProjectCache.h"
#include "service/engine/UploadName.h"
#include "service/http/HttpRequest.h"

#include <juce_events/juce_events.h>
#include <mutex>

namespace engine
{

namespace
{
const char* const headerStart = "Authorization: ";
const char* const bearer = "Bearer ";
constexpr int requestRedirects = 5;
constexpr int timeoutRepeats = 3;
constexpr int maxUnreachablePolls = 5;
constexpr int maxIncompleteResults = 10;
constexpr int maxFailedTransfers = 5;
constexpr int tokenWaitSliceMs = 100;
constexpr double uploadShare = 0.1;
constexpr double processingShare = 0.8;
constexpr double downloadStart = 0.9;

namespace keys
{
const char* const uploadUrl = "upload_url";
const char* const url = "url";
const char* const progress = "progress";
const char* const status = "status";
const char* const stem = "stem";
const char* const stemless = "stemless";
const char* const sub = "sub";
const char* const location = "Location";
const char* const contentLength = "Content-Length";
} // namespace keys

namespace replies
{
const char* const running = "Running";
const char* const success = "Success";
const char* const failed = "Failed";
} // namespace replies

struct SharedAuthorization
{
    juce::CriticalSection lock;
    juce::String header, userId, refusedHeader;
};

SharedAuthorization& shared()
{
    static SharedAuthorization authorization;
    return authorization;
}

struct SharedSettings
{
    std::mutex lock;
    SeparationTiming timing;
    SeparationThread::FailureReporter reporter;
};

SharedSettings& settings()
{
    static SharedSettings values;
    return values;
}

bool isRefusal (int status)
{
    return status == 401 || status == 403;
}

bool isSuccess (int status)
{
    return status >= 200 && status <= 299;
}

juce::int64 now()
{
    return juce::Time::currentTimeMillis();
}

/** The token's "sub" claim, escaped for a URL path. */
juce::String readUserId (const juce::String& header)
{
    const auto token = header.fromFirstOccurrenceOf (bearer, false, false);
    auto payload =
        token.containsChar ('.')
            ? token.fromFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf (".", false, false)
            : juce::String();

    while (payload.length() % 4 != 0)
        payload << " ";

    std::string decoded;

    if (auth::base64Decode (payload.toStdString(), decoded).empty() == false)
        return {};

    const auto claims = juce::JSON::parse (
        juce::String::fromUTF8 (decoded.data(), (int)decoded.size()).upToLastOccurrenceOf ("}", true, false));

    return juce::URL::addEscapeChars (claims.getProperty (keys::sub, {}).toString(), false, false);
}

/** A failure copied for the report: its full text and the back-trace of the original. */
class ReportedFailure : public exception::KovraException
{
public:
    explicit ReportedFailure (const std::exception& failure) : KovraException (failure.what())
    {
        if (const auto* own = dynamic_cast<const ::exception::KovraException*> (&failure))
            backtrace = own->getBacktrace();
    }
};

http::HttpRequest makeRequest (const juce::String& address, const SeparationTiming& timing)
{
    return http::HttpRequest (address)
        .withConnectTimeout (timing.connectTimeoutMs)
        .withLowSpeedTimeout (timing.stalledTransferSeconds);
}
} // namespace

//==============================================================================
SeparationThread::SeparationThread (int type, int project, const juce::String& workFolder,
                                    const juce::String& resultFolder, const juce::String& sourcePath)
    : juce::Thread ("SeparationThread"), separationType (type), projectId (project),
      workDirectory (workFolder), sourceFile (sourcePath), resultDirectory (resultFolder)
{
    const auto extension = sourceFile.getFileExtension();

    for (const auto& [name, stemType] : separations::getSeparationStems (type))
        stems.emplace_back (name + extension, stemType);
}

SeparationThread::~SeparationThread()
{
    stopThread (3000);

    if (countedOnCache)
        ProjectCache::releaseJob (projectId);
}

//==============================================================================
int SeparationThread::getState() const
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
    return state;
}

void SeparationThread::setState (int newState)
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
    state = newState;
}

double SeparationThread::getProgress() const
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
    return progress;
}

void SeparationThread::setProgress (double newProgress)
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
    progress = newProgress;
}

bool SeparationThread::isWorking() const
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
    return working;
}

void SeparationThread::setWorking (bool shouldBeWorking)
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
    working = shouldBeWorking;
}

void SeparationThread::setResultDirectory (const juce::File& directory)
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
    resultDirectory = directory;
}

juce::File SeparationThread::getResultDirectory() const
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
    return resultDirectory;
}

bool SeparationThread::hasEndedWork() const
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
    return ! working && hasAuthorizationHeader();
}

bool SeparationThread::markFinishedIfDone()
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));

    if (state < waitingForToken || state > downloading || working || ! hasAuthorizationHeader())
        return false;

    state = finished;
    return true;
}

std::vector<juce::URL> SeparationThread::getJobAddresses() const
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
    return jobAddresses;
}

std::vector<SeparationThread::JobResult> SeparationThread::getJobResults() const
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
    return jobResults;
}

juce::String SeparationThread::getSourceAddress() const
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
    return sourceAddress;
}

//==============================================================================
void SeparationThread::setTiming (const SeparationTiming& newTiming)
{
    std::lock_guard<std::mutex> guard (settings().lock);
    settings().timing = newTiming;
}

SeparationTiming SeparationThread::getTiming()
{
    std::lock_guard<std::mutex> guard (settings().lock);
    return settings().timing;
}

void SeparationThread::setFailureReporter (FailureReporter reporter)
{
    std::lock_guard<std::mutex> guard (settings().lock);
    settings().reporter = std::move (reporter);
}

bool SeparationThread::pauseOrExit (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax (0, milliseconds);

    for (;;)
    {
        if (shouldStop())
            return false;

        const auto current = juce::Time::getMillisecondCounter();

        if (current >= end)
            return true;

        wait ((int)(end - current));
    }
}

std::function<bool()> SeparationThread::jobPause()
{
    const auto retry = getTiming().lockRetryMs;

    return [this, retry]
    {
        wait (retry);
        return ! shouldStop();
    };
}

std::function<bool()> SeparationThread::abortCheck() const
{
    return [this] { return shouldStop(); };
}

bool SeparationThread::isSecureAddress (const juce::String& address)
{
    return address.startsWithIgnoreCase ("https://") && address.length() > 8;
}

//==============================================================================
bool SeparationThread::hasAuthorizationHeader()
{
    const juce::ScopedLock lock (shared().lock);
    return shared().header.isNotEmpty();
}

void SeparationThread::clearAuthorizationHeader()
{
    const juce::ScopedLock lock (shared().lock);
    shared().header.clear();
}

juce::String SeparationThread::getAuthorizationHeader()
{
    const juce::ScopedLock lock (shared().lock);
    return shared().header;
}

juce::String SeparationThread::getUserId()
{
    const juce::ScopedLock lock (shared().lock);
    return shared().userId;
}

bool SeparationThread::isRefusedHeader (const juce::String& header)
{
    const juce::ScopedLock lock (shared().lock);
    return header.isNotEmpty() && header == shared().refusedHeader;
}

void SeparationThread::setAuthorizationHeader (const juce::String& header)
{
    if (header.isEmpty())
        return;

    bool otherUser = false;

    {
        const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
        const auto user = readUserId (header);

        {
            const juce::ScopedLock headerLock (shared().lock);
            shared().header = header;
            shared().userId = user;
        }

        otherUser = userAtStart.isNotEmpty() && userAtStart != user;

        // Set together with the header: the engine must never see the header
        // held while this job is not yet marked as working again.
        if (! otherUser)
            working = true;
    }

    if (otherUser)
        restart();
    else
        notify();
}

void SeparationThread::waitForToken (const juce::String& refusedHeader)
{
    {
        const PatientLock lock (stateLock, jobPause());

        if (! lock.isLocked())
            return;

        const juce::ScopedLock headerLock (shared().lock);

        if (refusedHeader.isNotEmpty() && shared().header == refusedHeader)
        {
            shared().refusedHeader = refusedHeader;
            shared().header.clear();
        }

        // A newer header may have come in since the refused request went out.
        if (shared().header.isNotEmpty())
            return;

        working = false;
    }

    while (! shouldStop())
    {
        {
            const PatientLock lock (stateLock, jobPause());

            if (! lock.isLocked())
                return;

            if (hasAuthorizationHeader())
            {
                working = true;
                return;
            }
        }

        wait (tokenWaitSliceMs);
    }
}

//==============================================================================
void SeparationThread::start()
{
    {
        const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
        working = true;
        state = waitingForToken;
    }

    startThread();
}

void SeparationThread::cancel()
{
    {
        // Cancelled before the thread hears of it, so an aborted transfer is
        // never mistaken for a failure.
        const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
        state = cancelled;
        working = false;
    }

    signalThreadShouldExit();

    bool deleted = false;

    {
        const PatientLock lock (deleteLock, PatientLock::sleepFor (getTiming().lockRetryMs));
        deleted = jobsDeleted;
    }

    if (! deleted)
        deleteJobs();
}

void SeparationThread::restart()
{
    stopThread (3000);

    bool deleted = false;

    {
        const PatientLock lock (deleteLock, PatientLock::sleepFor (getTiming().lockRetryMs));
        deleted = jobsDeleted;
    }

    if (! deleted)
        deleteJobs();

    {
        const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
        progress = 0.0;
        working = true;
        state = waitingForToken;
        jobResults.clear();
        sourceAddress.clear();
        downloadIndex = 0;
        jobAddresses.clear();
    }

    {
        const PatientLock lock (deleteLock, PatientLock::sleepFor (getTiming().lockRetryMs));
        jobsDeleted = false;
    }

    ProjectCache::drop (projectId);
    countedOnCache = false;
    startThread();
}

//==============================================================================
void SeparationThread::run()
{
    while (! hasAuthorizationHeader() && ! shouldStop())
        waitForToken ({});

    if (shouldStop())
        return;

    {
        const PatientLock lock (stateLock, jobPause());

        if (! lock.isLocked())
            return;

        userAtStart = getUserId();
        working = true;
    }

    ProjectCache::countJob (projectId, now(), getTiming().cacheValidityMs);
    countedOnCache = true;

    if (shouldStop())
        return;

    try
    {
        upload();
    }
    catch (const exception::SeparationThreadUploadFailed& failure)
    {
        endFailedPhase (failure, "Upload failed, aborting separation");
        return;
    }

    if (shouldStop())
        return;

    try
    {
        process();
    }
    catch (const exception::SeparationThreadProcessingFailed& failure)
    {
        endFailedPhase (failure, "Processing failed, aborting separation");
        return;
    }

    if (shouldStop())
        return;

    try
    {
        download();
    }
    catch (const exception::SeparationThreadDownloadFailed& failure)
    {
        endFailedPhase (failure, "Download failed, aborting separation");
        return;
    }

    if (! shouldStop())
        setWorking (false);
}

void SeparationThread::endFailedPhase (const std::exception& failure, const juce::String& message)
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));

    // A cancelled job stays cancelled and says nothing.
    if (state == cancelled)
        return;

    postError (failure, message);
    state = failed;
    working = false;
}

void SeparationThread::postError (const std::exception& failure, const juce::String& message)
{
    const exception::KovraException report = ReportedFailure (failure);

    juce::MessageManager::callAsync (
        [report, message]
        {
            FailureReporter reporter;

            {
                std::lock_guard<std::mutex> guard (settings().lock);
                reporter = settings().reporter;
            }

            if (reporter != nullptr)
                reporter (report, message);
            else
                error_handler::ErrorHandler::getInstance().showError (report, report.what(), {});
        });
}

//==============================================================================
void SeparationThread::upload()
{
    setState (uploading);
    setProgress (0.0);

    const auto timing = getTiming();
    const auto cached = ProjectCache::findUpload (projectId, now());

    if (cached.isNotEmpty())
    {
        const PatientLock lock (stateLock, jobPause());
        sourceAddress = cached;
        progress = uploadShare;
        return;
    }

    juce::String storageBase, apiBase;
    API::ServerSelector::getServerUrls (storageBase, apiBase);
    int timeouts = 0;

    while (! shouldStop())
    {
        const auto storageAddress = juce::URL (storageBase)
                                        .getChildURL (getUserId())
                                        .getChildURL (createUniqueUploadName (sourceFile.getFullPathName()));
        const auto header = getAuthorizationHeader();
        juce::String presignedAddress;
        const auto status = getPresignedUrl (presignedAddress, storageAddress);

        if (shouldStop())
            return;

        if (status == 200)
        {
            putFile (presignedAddress);

            if (shouldStop())
                return;

            const auto address = storageAddress.toString (false);

            {
                const PatientLock lock (stateLock, jobPause());
                sourceAddress = address;
            }

            ProjectCache::storeUpload (projectId, address, now(), timing.cacheValidityMs);
            return;
        }

        if (isRefusal (status))
        {
            waitForToken (header);
            continue;
        }

        if (status == 408 && timeouts < timeoutRepeats)
        {
            ++timeouts;
            continue;
        }

        throw exception::SeparationThreadUploadFailed ("Error uploading file", status);
    }
}

int SeparationThread::getPresignedUrl (juce::String& presignedAddress, const juce::URL& storageAddress)
{
    const auto response = makeRequest (storageAddress.toString (false), getTiming())
                              .withHeaderLines (getAuthorizationHeader())
                              .withAbortCheck (abortCheck())
                              .perform();

    if (response.statusCode == 200)
    {
        const auto address = response.getBodyJson().getProperty (keys::uploadUrl, {}).toString();

        if (address.isEmpty())
            throw exception::SeparationThreadUploadFailed ("Error uploading file : no presigned url returned",
                                                           -1);

        // The file goes wherever this address points, with no other check.
        if (! isSecureAddress (address))
            throw exception::SeparationThreadUploadFailed (
                "Error uploading file : unsafe presigned url returned", -1);

        presignedAddress = address;
    }

    return response.statusCode;
}

void SeparationThread::putFile (const juce::String& presignedAddress)
{
    if (! sourceFile.existsAsFile() || ! juce::FileInputStream (sourceFile).openedOk())
        throw exception::SeparationThreadUploadFailed ("Error uploading file : cannot read the source file",
                                                       -1);

    if (shouldStop())
        return;

    const auto size = sourceFile.getSize();

    // No Authorization header: the presigned address carries the permission.
    const auto response = makeRequest (presignedAddress, getTiming())
                              .withMethod ("PUT")
                              .withBodyFromFile (sourceFile)
                              .withProgress (
                                  [this, size] (const http::HttpRequest::Progress& sent)
                                  {
                                      if (size > 0 && sent.bytesSent > 0)
                                          setProgress ((double)sent.bytesSent / (double)size * uploadShare);
                                  })
                              .withAbortCheck (abortCheck())
                              .perform();

    if (! response.completed && getState() == cancelled)
        return;

    // A refused upload leaves nothing on the service for the requests to name.
    if (response.hasReply() && ! isSuccess (response.statusCode))
        throw exception::SeparationThreadUploadFailed ("Error uploading file", response.statusCode);

    if (! response.completed)
        throw exception::SeparationThreadUploadFailed (
            "Error uploading file : failed curl request with code " + juce::String (response.transferError),
            -1);
}

//==============================================================================
void SeparationThread::process()
{
    setState (requesting);
    setProgress (uploadShare);

    const auto method =
        ProjectCache::fixSeparationMethod (projectId, API::ServerSelector::getSeparationMethod());
    const auto requests = createProcessingUrls (method);
    std::set<int> skipped;

    for (int i = 0; i < (int)requests.size(); ++i)
        if (ProjectCache::findResult (projectId, getRequestKey (requests[(size_t)i])).has_value())
            skipped.insert (i);

    const auto responses = sendProcessingRequests (requests, skipped);

    if (shouldStop())
        return;

    std::vector<juce::URL> addresses (requests.size());

    for (size_t i = 0; i < requests.size(); ++i)
    {
        if (shouldStop())
            return;

        if (skipped.count ((int)i) > 0)
            continue;

        const auto address =
            responses[i].getBodyJson().getProperty (keys::url, {}).toString().replace ("http://", "https://");

        // Each poll carries the bearer token to this address.
        if (! isSecureAddress (address))
            throw exception::SeparationThreadProcessingFailed (
                "Processing request returned no valid job address");

        addresses[i] = juce::URL (address);
    }

    {
        const PatientLock lock (stateLock, jobPause());

        if (! lock.isLocked())
            return;

        jobAddresses = addresses;
    }

    pollJobs (requests, skipped);
}

std::vector<juce::URL> SeparationThread::createProcessingUrls (int method) const
{
    juce::String storageBase, apiBase;
    API::ServerSelector::getServerUrls (storageBase, apiBase);

    std::vector<juce::URL> addresses;

    for (const auto& request : separations::createRequests (separationType, getSourceAddress(), method))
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

juce::String SeparationThread::getRequestKey (const juce::URL& request)
{
    return request.toString (true) + "--" + request.getPostData();
}

std::vector<http::HttpResponse>
SeparationThread::sendProcessingRequests (const std::vector<juce::URL>& requests,
                                          const std::set<int>& skipped)
{
    std::vector<http::HttpResponse> responses;
    const auto timing = getTiming();

    for (size_t i = 0; i < requests.size(); ++i)
    {
        if (shouldStop())
            return responses;

        if (skipped.count ((int)i) > 0)
        {
            responses.emplace_back();
            continue;
        }

        const auto& request = requests[i];

        for (;;)
        {
            const auto header = getAuthorizationHeader();
            auto post = makeRequest (request.toString (false), timing)
                            .withMethod ("POST")
                            .withHeaderLines (header)
                            .withRedirects (requestRedirects)
                            .withAbortCheck (abortCheck());

            if (request.getPostData().isNotEmpty())
                post.withBody (request.getPostData(), "application/json");
            else
            {
                juce::StringPairArray parameters;

                for (int p = 0; p < request.getParameterNames().size(); ++p)
                    parameters.set (request.getParameterNames()[p], request.getParameterValues()[p]);

                post.withFormParameters (parameters);
            }

            auto response = post.perform();

            if (shouldStop())
                return responses;

            if (! response.hasReply())
                throw exception::SeparationThreadProcessingFailed (
                    "Failed to send processing request : server error on " + request.toString (true));

            if (response.statusCode == 201)
            {
                responses.push_back (std::move (response));
                break;
            }

            if (! isRefusal (response.statusCode))
                throw exception::SeparationThreadProcessingFailed ("Processing request failed with code " +
                                                                   juce::String (response.statusCode));

            waitForToken (header);

            if (shouldStop())
                return responses;
        }
    }

    return responses;
}

void SeparationThread::pollJobs (const std::vector<juce::URL>& requests, const std::set<int>& skipped)
{
    const auto timing = getTiming();
    const auto addresses = getJobAddresses();
    const auto count = addresses.size();
    std::set<size_t> done;
    int incompleteResults = 0, unreachablePolls = 0;

    {
        const PatientLock lock (stateLock, jobPause());

        if (! lock.isLocked())
            return;

        jobResults.resize (count);
    }

    for (const auto index : skipped)
    {
        if ((size_t)index >= count)
            continue;

        if (shouldStop())
            return;

        const auto cached = ProjectCache::findResult (projectId, getRequestKey (requests[(size_t)index]));
        const PatientLock lock (stateLock, jobPause());

        if (! lock.isLocked())
            return;

        done.insert ((size_t)index);
        jobResults[(size_t)index] = cached.value_or (JobResult());
    }

    for (;;)
    {
        double sum = 0.0;

        for (size_t i = 0; i < count; ++i)
        {
            if (shouldStop())
                return;

            if (done.count (i) > 0)
            {
                sum += 1.0;
                continue;
            }

            const auto address = addresses[i].toString (true);
            const auto header = getAuthorizationHeader();
            const auto response = makeRequest (address, timing)
                                      .withHeaderLines (header)
                                      .withRedirects (requestRedirects)
                                      .withAbortCheck (abortCheck())
                                      .perform();

            if (shouldStop())
                return;

            // A service in trouble (5xx) is as good as silent.
            const bool replied = response.hasReply() && response.statusCode < 500;

            if (replied && isRefusal (response.statusCode))
            {
                waitForToken (header);
                continue;
            }

            if (! replied)
            {
                if (unreachablePolls == maxUnreachablePolls)
                    throw exception::SeparationThreadProcessingFailed (
                        "Separation canceled, exceeded the maximum attempt of connection to the server at ." +
                        address);

                ++unreachablePolls;
                postError (exception::ServerError ("Can't reach server at " + address),
                           "Unable to reach the server. Will try again in a few seconds. Attempt " +
                               juce::String (unreachablePolls) + "/" + juce::String (maxUnreachablePolls));

                if (! pauseOrExit (timing.unreachablePauseMs))
                    return;

                continue;
            }

            unreachablePolls = 0;
            const auto reply = response.getBodyJson();
            sum += juce::jlimit (0.0, 1.0, (double)reply.getProperty (keys::progress, 0) / 100.0);
            const auto status = reply.getProperty (keys::status, {}).toString();

            if (status == replies::running)
            {
                const PatientLock lock (stateLock, jobPause());

                if (lock.isLocked() && state == requesting)
                    state = processing;
            }
            else if (status == replies::success)
            {
                ++incompleteResults;
                const JobResult result{reply.getProperty (keys::stem, {}).toString(),
                                       reply.getProperty (keys::stemless, {}).toString()};

                if (result.first.isNotEmpty() && result.second.isNotEmpty())
                {
                    incompleteResults = 0;
                    const PatientLock lock (stateLock, jobPause());

                    if (! lock.isLocked())
                        return;

                    jobResults[i] = result;
                    ProjectCache::storeResult (projectId, getRequestKey (requests[i]), result);
                    done.insert (i);
                }
                else
                {
                    if (incompleteResults > maxIncompleteResults)
                        throw exception::SeparationThreadProcessingFailed (
                            "Server failed to save the result file");

                    setState (processing);

                    if (! pauseOrExit (timing.missingResultPauseMs))
                        return;
                }
            }
            else if (status == replies::failed)
            {
                throw exception::SeparationThreadProcessingFailed (
                    "Separation server indicates a failure on the separation process.");
            }
        }

        setProgress (uploadShare + processingShare * sum / (double)juce::jmax ((size_t)1, count));

        if (done.size() == count)
            return;

        // Server jobs take minutes; asking again at once only loads the service.
        if (! pauseOrExit (timing.pollPauseMs))
            return;
    }
}

//==============================================================================
void SeparationThread::download()
{
    {
        const PatientLock lock (stateLock, jobPause());

        if (! lock.isLocked())
            return;

        state = downloading;
        progress = downloadStart;
        downloadIndex = 0;
    }

    const auto results = getJobResults();

    if (separationType == 0)
    {
        for (size_t k = 0; k < stems.size() && k < results.size(); ++k)
        {
            downloadFile (results[k].first, workDirectory.getChildFile (stems[k].first));

            if (shouldStop())
                return;

            const PatientLock lock (stateLock, jobPause());
            ++downloadIndex;
        }

        return;
    }

    if (results.empty() || stems.size() < 2)
        return;

    downloadFile (results[0].first, workDirectory.getChildFile (stems[0].first));

    if (shouldStop())
        return;

    {
        const PatientLock lock (stateLock, jobPause());
        ++downloadIndex;
    }

    downloadFile (results[0].second, workDirectory.getChildFile (stems[1].first));
}

void SeparationThread::setDownloadProgress (juce::int64 received, juce::int64 expected)
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));
    const auto share = expected > 0 ? (double)received / (double)expected : 0.0;
    progress = downloadStart + (1.0 - downloadStart) * ((double)downloadIndex + share) / (double)stems.size();
}

void SeparationThread::downloadFile (const juce::String& resultAddress, const juce::File& target)
{
    // The result address gets the bearer token; the storage address must not leave TLS either.
    if (! isSecureAddress (resultAddress))
        throw exception::SeparationThreadDownloadFailed ("Can't download from an unsafe address");

    const auto timing = getTiming();
    const auto part = target.getSiblingFile (target.getFileName() + ".part");
    int failedTransfers = 0, timeouts = 0;

    while (! shouldStop())
    {
        const auto header = getAuthorizationHeader();
        const auto response = makeRequest (resultAddress, timing)
                                  .withHeaderLines (header)
                                  .withAbortCheck (abortCheck())
                                  .perform();

        if (shouldStop())
            return;

        if (isRefusal (response.statusCode))
        {
            waitForToken (header);
            continue;
        }

        if (response.statusCode == 408 && timeouts < timeoutRepeats)
        {
            ++timeouts;
            continue;
        }

        if (response.statusCode != 302)
            throw exception::SeparationThreadDownloadFailed ("Can't reach server for download " +
                                                             juce::String (response.statusCode));

        const auto location = response.headers[keys::location];

        if (! isSecureAddress (location))
            throw exception::SeparationThreadDownloadFailed ("Can't download from an unsafe address");

        // Streamed into a file beside the target, which only a complete body replaces.
        const auto transfer =
            makeRequest (location, timing)
                .withResponseToFile (part)
                .withProgress ([this] (const http::HttpRequest::Progress& moved)
                               { setDownloadProgress (moved.bytesReceived, moved.bytesToReceive); })
                .withAbortCheck (abortCheck())
                .perform();

        if (shouldStop())
        {
            part.deleteFile();
            return;
        }

        if (transfer.hasReply() && ! isSuccess (transfer.statusCode))
        {
            part.deleteFile();
            throw exception::SeparationThreadDownloadFailed ("Can't reach server for download " +
                                                             juce::String (transfer.statusCode));
        }

        const auto expected = transfer.headers[keys::contentLength].getLargeIntValue();
        const auto received = transfer.hasReply() ? transfer.bodySize : (juce::int64)0;

        if (transfer.completed && received == expected)
        {
            // An empty body never opened the file.
            if (part.existsAsFile() || part.create().wasOk())
                if (part.moveFileTo (target))
                    return;
        }

        part.deleteFile();

        if (getState() == cancelled)
            return;

        const exception::SeparationThreadDownloadFailed failure (
            "Failed to download " + target.getFullPathName() + " \n" + "Download stopped at " +
            juce::String (received) + " bytes over " + juce::String (expected));

        if (failedTransfers == maxFailedTransfers)
            throw failure;

        ++failedTransfers;
        postError (failure, failure.what());
    }
}

//==============================================================================
void SeparationThread::deleteJobs()
{
    const PatientLock lock (deleteLock, PatientLock::sleepFor (getTiming().lockRetryMs));
    const auto timing = getTiming();

    for (const auto& address : getJobAddresses())
    {
        if (address.isEmpty() || juce::Thread::currentThreadShouldExit())
            continue;

        makeRequest (address.toString (true), timing)
            .withMethod ("DELETE")
            .withHeaderLines (getAuthorizationHeader())
            .withRedirects (requestRedirects)
            .withAbortCheck ([] { return juce::Thread::currentThreadShouldExit(); })
            .perform();
    }

    jobsDeleted = true;
}

SeparationThread::Stems SeparationThread::installResults()
{
    const PatientLock lock (stateLock, PatientLock::sleepFor (getTiming().lockRetryMs));

    if (state != finished)
        return {};

    if (! resultDirectory.createDirectory())
        throw exception::FileSystem ("SeparationThread unable to create ressource directory to store result",
                                     3);

    for (const auto& stem : stems)
        workDirectory.getChildFile (stem.first).moveFileTo (resultDirectory.getChildFile (stem.first));

    state = installed;
    return stems;
}

} // namespace engine
