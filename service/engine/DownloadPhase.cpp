/*
 * Downloads the separated files of a job, one after the other, on the job's thread. Each file
 * takes two requests: an authorized one to the result address, whose redirect names the storage
 * location, and a plain one that streams the body to disk. A broken transfer starts again from the
 * result address, while an unexpected status ends the phase with an exception. The job is asked at
 * each stage whether it must stop, and its record receives the progress.
 */
#include "service/engine/DownloadPhase.h"

#include "foundation/exceptions/Exceptions.h"
#include "service/engine/SeparationThread.h"
#include "service/engine/ServiceRequests.h"

namespace engine
{

namespace
{
constexpr int fourStemsType = 0;
// Five broken transfers of a file are reported and tried again; the sixth throws.
constexpr int maxFailedTransfers = 5;

const char* const locationHeader = "Location";
const char* const contentLengthHeader = "Content-Length";

void requireSecure (const juce::String& address)
{
    // The result address gets the bearer token; the storage address must not leave TLS either.
    if (! requests::isSecureAddress (address))
        throw exception::SeparationThreadDownloadFailed (
            text::MessageText ("Can't download from an unsafe address"));
}

text::MessageText reachFailure (int status)
{
    return text::MessageText ("Can't reach server for download %1", {juce::String (status)});
}

/** Puts a complete body in its target's place; an empty body never opened its file. */
bool keep (const juce::File& part, const juce::File& target)
{
    return (part.existsAsFile() || part.create().wasOk()) && part.moveFileTo (target);
}
} // namespace

DownloadPhase::DownloadPhase (SeparationThread& jobToRun) : job (jobToRun) {}

void DownloadPhase::run()
{
    // False means the job is stopping, so no request is sent.
    if (! job.markDownloading())
        return;

    if (job.getSeparationType() == fourStemsType)
        downloadFourStems();
    else
        downloadStemAndRest();
}

void DownloadPhase::downloadFourStems()
{
    // Each stem comes from the stem address of its own server job.
    const auto results = job.getJobResults();

    // Result k belongs to stem k. The bound on both sizes keeps the indexes valid if one list is
    // shorter.
    for (size_t k = 0; k < job.getStems().size() && k < results.size(); ++k)
        if (! downloadStem (results[k].first, k))
            return;
}

void DownloadPhase::downloadStemAndRest()
{
    // One server job: its stem address gives the stem, its stemless address the rest.
    const auto results = job.getJobResults();

    if (results.empty() || job.getStems().size() < 2)
        return;

    // The second file needs no count: with one of two files counted, its own share of 1 already
    // brings the progress to (1 + 1) / 2, the end.
    if (downloadStem (results[0].first, 0))
        downloadFile (results[0].second, job.getWorkDirectory().getChildFile (job.getStems()[1].first));
}

bool DownloadPhase::downloadStem (const juce::String& resultAddress, size_t stem)
{
    downloadFile (resultAddress, job.getWorkDirectory().getChildFile (job.getStems()[stem].first));

    // downloadFile also returns normally when the job must stop, so the file counts only after
    // this test.
    if (job.shouldStop())
        return false;

    job.countDownloadedFile();
    return true;
}

void DownloadPhase::downloadFile (const juce::String& resultAddress, const juce::File& target)
{
    requireSecure (resultAddress);
    // The allowance is per file: failures of an earlier stem do not use up this one's.
    failedTransfers = 0;
    int timeouts = 0;

    while (! job.shouldStop())
    {
        // Read again on each turn, so that a retry goes out with the header held by then.
        // retryAfter gets the same copy and so knows which header this answer belongs to.
        const auto header = job.getAuthorization().getHeader();
        const auto response = requests::makeRequest (resultAddress, job.getTiming())
                                  .withHeaderLines (header)
                                  .withAbortCheck (job.abortCheck())
                                  .perform();

        if (job.shouldStop())
            return;

        if (job.retryAfter (response.statusCode, header, timeouts))
            continue;

        if (response.statusCode != 302)
            throw exception::SeparationThreadDownloadFailed (reachFailure (response.statusCode));

        // False leads back to the result address, so each new attempt uses a newly issued
        // location.
        if (fetch (response.headers[locationHeader], target))
            return;
    }
}

bool DownloadPhase::fetch (const juce::String& location, const juce::File& target)
{
    requireSecure (location);
    const auto part = target.getSiblingFile (target.getFileName() + ".part");
    // No header lines here: the bearer token goes to the result address and not to the storage
    // location.
    const auto transfer =
        requests::makeRequest (location, job.getTiming())
            .withResponseToFile (part)
            .withProgress ([this] (const http::HttpRequest::Progress& moved)
                           { job.setDownloadProgress (moved.bytesReceived, moved.bytesToReceive); })
            .withAbortCheck (job.abortCheck())
            .perform();

    // An aborted transfer is no failure. True ends the caller's loop, and the partial file is
    // removed first.
    if (job.shouldStop())
    {
        part.deleteFile();
        return true;
    }

    // An error status from storage throws at once; only transfers that broke off or came up short
    // are tried again.
    if (transfer.hasReply() && ! requests::isSuccess (transfer.statusCode))
    {
        part.deleteFile();
        throw exception::SeparationThreadDownloadFailed (reachFailure (transfer.statusCode));
    }

    const auto expected = transfer.headers[contentLengthHeader].getLargeIntValue();
    const auto received = transfer.hasReply() ? transfer.bodySize : (juce::int64)0;

    // The order matters: the target is touched only after the transfer completed with the
    // announced number of bytes.
    if (transfer.completed && received == expected && keep (part, target))
        return true;

    part.deleteFile();

    // A cancellation may arrive after the stop test above; it must not be reported as a failed
    // transfer.
    if (job.getState() == JobState::cancelled)
        return true;

    countFailedTransfer (target, received, expected);
    return false;
}

void DownloadPhase::countFailedTransfer (const juce::File& target, juce::int64 received, juce::int64 expected)
{
    const exception::SeparationThreadDownloadFailed failure (
        text::MessageText ("Failed to download %1 ", {target.getFullPathName()})
            .withLine (text::MessageText ("Download stopped at %1 bytes over %2",
                                          {juce::String (received), juce::String (expected)})));

    // Tested before counting, so the failure that finds five already counted is thrown instead of
    // posted.
    if (failedTransfers == maxFailedTransfers)
        throw failure;

    ++failedTransfers;
    job.postError (failure, failure.what());
}

} // namespace engine
