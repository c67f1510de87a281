/*
 * Puts a job's source file on the storage service, or takes over the address of an earlier upload
 * from the project cache. Without a cached one, each attempt names a new object, asks for a
 * pre-signed address with the current header and, on status 200, sends the file there. The
 * finished object's address then goes to the job and into the cache. The job supplies the stop
 * signal, the timing and the decision whether a failed address request is tried again.
 */
#include "service/engine/UploadPhase.h"

#include "foundation/exceptions/Exceptions.h"
#include "service/ServerSelector.h"
#include "service/engine/ProjectCache.h"
#include "service/engine/SeparationThread.h"
#include "service/engine/ServiceRequests.h"
#include "service/engine/UploadName.h"

namespace engine
{

namespace
{
const char* const uploadUrlKey = "upload_url";

juce::int64 now()
{
    return juce::Time::currentTimeMillis();
}
} // namespace

UploadPhase::UploadPhase (SeparationThread& jobToRun) : job (jobToRun) {}

void UploadPhase::run()
{
    job.markUploading();

    if (reuseCachedUpload())
        return;

    int timeouts = 0;

    while (! job.shouldStop())
    {
        const auto storageAddress = makeStorageAddress();
        // The request and retryAfter get the same copy, so the status is judged against the header
        // that was sent, even if another thread has replaced the shared one.
        const auto header = job.getAuthorization().getHeader();
        juce::String presignedAddress;
        const auto status = getPresignedUrl (presignedAddress, storageAddress, header);

        if (job.shouldStop())
            return;

        if (status == 200)
        {
            // Only the request for an address is repeated; a PUT that fails throws and ends the
            // phase.
            putFile (presignedAddress);

            // putFile also returns normally when it stops early, so this check keeps the address
            // of an incomplete object out of the cache.
            if (! job.shouldStop())
                keepSourceAddress (storageAddress);

            return;
        }

        if (! job.retryAfter (status, header, timeouts))
            throw exception::SeparationThreadUploadFailed (text::MessageText ("Error uploading file"),
                                                           status);
    }
}

bool UploadPhase::reuseCachedUpload()
{
    const auto cached = ProjectCache::findUpload (job.getProjectId(), now());

    if (cached.isEmpty())
        return false;

    job.reuseUpload (cached);
    return true;
}

juce::URL UploadPhase::makeStorageAddress() const
{
    // Every attempt names a new object.
    juce::String storageBase, apiBase;
    API::ServerSelector::getServerUrls (storageBase, apiBase);

    return juce::URL (storageBase)
        .getChildURL (job.getAuthorization().getUserId())
        .getChildURL (createUniqueUploadName (job.getSourceFile().getFullPathName()));
}

int UploadPhase::getPresignedUrl (juce::String& presignedAddress, const juce::URL& storageAddress,
                                  const juce::String& header)
{
    const auto response = requests::makeRequest (storageAddress.toString (false), job.getTiming())
                              .withHeaderLines (header)
                              .withAbortCheck (job.abortCheck())
                              .perform();

    // This includes a request without a reply, which has status 0; run leaves the decision to
    // retryAfter.
    if (response.statusCode != 200)
        return response.statusCode;

    const auto address = response.getBodyJson().getProperty (uploadUrlKey, {}).toString();

    if (address.isEmpty())
        throw exception::SeparationThreadUploadFailed (
            text::MessageText ("Error uploading file : no presigned url returned"), -1);

    // The file goes wherever this address points, with no other check.
    if (! requests::isSecureAddress (address))
        throw exception::SeparationThreadUploadFailed (
            text::MessageText ("Error uploading file : unsafe presigned url returned"), -1);

    presignedAddress = address;
    return response.statusCode;
}

void UploadPhase::putFile (const juce::String& presignedAddress)
{
    const auto& source = job.getSourceFile();

    // Checked before the transfer because perform describes an unreadable file only in errorText,
    // which the exceptions below do not carry.
    if (! source.existsAsFile() || ! juce::FileInputStream (source).openedOk())
        throw exception::SeparationThreadUploadFailed (
            text::MessageText ("Error uploading file : cannot read the source file"), -1);

    if (job.shouldStop())
        return;

    const auto size = source.getSize();

    // No Authorization header: the presigned address carries the permission.
    const auto response = requests::makeRequest (presignedAddress, job.getTiming())
                              .withMethod ("PUT")
                              .withBodyFromFile (source)
                              .withProgress ([this, size] (const http::HttpRequest::Progress& sent)
                                             { job.setUploadProgress (sent.bytesSent, size); })
                              .withAbortCheck (job.abortCheck())
                              .perform();

    // Only a cancelled job leaves quietly. A transfer cut short in another state reaches the
    // checks below and throws.
    if (! response.completed && job.getState() == JobState::cancelled)
        return;

    // A refused upload leaves nothing on the service for the requests to name.
    if (response.hasReply() && ! requests::isSuccess (response.statusCode))
        throw exception::SeparationThreadUploadFailed (text::MessageText ("Error uploading file"),
                                                       response.statusCode);

    // Covers a missing reply as well as a success status whose transfer broke off. The number is
    // libcurl's result code, for example 28 for a time-out.
    if (! response.completed)
        throw exception::SeparationThreadUploadFailed (
            text::MessageText ("Error uploading file : failed curl request with code %1",
                               {juce::String (response.transferError)}),
            -1);
}

void UploadPhase::keepSourceAddress (const juce::URL& storageAddress)
{
    const auto address = storageAddress.toString (false);
    job.setSourceAddress (address);
    // With the default validity of 86400000 ms, later jobs of the project can reuse this address
    // for 24 hours.
    ProjectCache::storeUpload (job.getProjectId(), address, now(), job.getTiming().cacheValidityMs);
}

} // namespace engine
