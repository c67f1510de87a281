/*
 * Collects the settings of an HTTP request through chained calls and carries it out with libcurl,
 * blocking the calling thread until it ends. perform copies the settings into a fresh handle and
 * ties the callbacks to one Transfer, which holds the state they share. The body is streamed from
 * memory or a file; the reply goes to memory, or to a file when one is set and the status is a
 * success. An abort check runs inside the callbacks and between short polls. Failures come back in
 * the response's fields rather than as exceptions.
 */
#include "service/http/HttpRequest.h"

#include "BuildConfig.h"
#include "foundation/errors/ErrorLog.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <vector>

#if LIBCURL_VERSION_NUM < 0x075700
#error "libcurl 7.87.0 or later is needed (CURLOPT_QUICK_EXIT)"
#endif

namespace http
{

namespace
{
constexpr int largeTransferBufferSize = 512 * 1024;

// perform may get here on each request, but the log receives one line per process.
void reportQuickExitRefusedOnce()
{
    static std::once_flag once;
    std::call_once (once,
                    []
                    {
                        error_handler::appendToErrorLog (
                            "libcurl refused CURLOPT_QUICK_EXIT (7.87.0 or later is needed): an aborted "
                            "transfer waits for its name lookup to end");
                    });
}

/** A reply streamed into a file reaches it in writes of about this size: a write per piece of
    the connection (16 kB at most with TLS) would cost a system call per piece. */
constexpr size_t fileWriteSize = 1024 * 1024;

void initialiseCurlOnce()
{
    static std::once_flag once;
    // libcurl must be set up before its first handle is made; threads that arrive together wait
    // here until that is done.
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

// A line break inside a name or value would begin another header line in the request.
bool isSafeHeaderText (const juce::String& text)
{
    return ! text.containsAnyOf ("\r\n");
}

// The parameters a = "1 2" and b = "x&y" become "a=1%202&b=x%26y", so a separator inside a value
// cannot split the pair.
juce::String formEncode (CURL* handle, const juce::StringPairArray& parameters)
{
    juce::StringArray pairs;

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto escape = [handle] (const juce::String& text)
        {
            const auto utf8 = text.toStdString();
            // libcurl allocates the escaped text, so curl_free has to release it.
            std::unique_ptr<char, decltype (&curl_free)> escaped (
                curl_easy_escape (handle, utf8.data(), (int)utf8.size()), &curl_free);
            return escaped != nullptr ? juce::String (escaped.get()) : juce::String();
        };

        pairs.add (escape (parameters.getAllKeys()[i]) + "=" + escape (parameters.getAllValues()[i]));
    }

    return pairs.joinIntoString ("&");
}
} // namespace

// What libcurl's callbacks share while one request runs.
struct HttpRequest::Transfer
{
    // Both references point at objects that must outlive the transfer; perform keeps them alive
    // for its whole run.
    const HttpRequest& request;
    HttpResponse& response;
    CURL* handle = nullptr;
    std::unique_ptr<juce::InputStream> bodySource;
    std::unique_ptr<juce::FileOutputStream> fileSink;
    std::vector<char> pending;
    // Stays set once the file could not be opened or written; writeBody then ends the transfer
    // instead of falling back to memory.
    bool fileSinkFailed = false;
    bool replyTooLarge = false;

    bool shouldAbort() const { return request.abortCheck != nullptr && request.abortCheck(); }

    static size_t readBody (char* buffer, size_t size, size_t count, void* context)
    {
        auto& transfer = *static_cast<Transfer*> (context);

        if (transfer.shouldAbort())
            return CURL_READFUNC_ABORT;

        const auto read = transfer.bodySource->read (buffer, (int)(size * count));
        // A negative count must not be cast to size_t, where it would turn into a huge length. A
        // count of 0 tells libcurl that the body is complete.
        return read < 0 ? CURL_READFUNC_ABORT : (size_t)read;
    }

    // libcurl takes a return value other than the piece's size as a write error and ends the
    // transfer, so each path gives either the full count or 0.
    static size_t writeBody (char* data, size_t size, size_t count, void* context)
    {
        auto& transfer = *static_cast<Transfer*> (context);
        const auto bytes = size * count;

        if (transfer.shouldAbort())
            return 0;

        transfer.response.bodySize += (juce::int64)bytes;

        // An error reply gets no sink although a file was asked for. Its text lands in memory
        // below, where the caller can read it, and the target file is not touched.
        if (transfer.getFileSink() != nullptr)
        {
            if (! transfer.collect (data, bytes))
                return 0;

            // The observer sees only pieces bound for the file, after they were accepted; a reply
            // kept in memory does not reach it.
            if (transfer.request.responseObserver != nullptr)
                transfer.request.responseObserver (data, bytes);

            return bytes;
        }

        if (transfer.fileSinkFailed)
            return 0;

        // Tested before the piece is added, so the limit itself is allowed: with a limit of 100
        // and 90 bytes held, a piece of 10 fits and one of 11 ends the transfer.
        if (transfer.response.body.getSize() + bytes > transfer.request.replyLimit)
        {
            transfer.replyTooLarge = true;
            return 0;
        }

        transfer.response.body.append (data, bytes);
        return bytes;
    }

    static size_t readHeader (char* data, size_t size, size_t count, void* context)
    {
        auto& response = static_cast<Transfer*> (context)->response;
        // libcurl delivers one header line per call, with its line ending. The blank line that
        // closes the headers trims to nothing and matches neither branch. Splitting at the first
        // colon keeps later colons, such as those in a redirect address, in the value.
        const auto line = juce::String::fromUTF8 (data, (int)(size * count)).trim();

        // Each reply of a redirect chain starts over with its own status line.
        if (line.startsWith ("HTTP/"))
            response.headers.clear();
        else if (line.containsChar (':'))
            response.headers.set (line.upToFirstOccurrenceOf (":", false, false).trim(),
                                  line.fromFirstOccurrenceOf (":", false, false).trim());

        return size * count;
    }

    static int onProgress (void* context, curl_off_t toReceive, curl_off_t received, curl_off_t toSend,
                           curl_off_t sent)
    {
        auto& transfer = *static_cast<Transfer*> (context);

        // libcurl names the receiving side first, while Progress takes the sending side first. A
        // total is 0 as long as it is not known.
        if (transfer.request.progressCallback != nullptr)
            transfer.request.progressCallback ({sent, toSend, received, toReceive});

        return transfer.shouldAbort() ? 1 : 0;
    }

    /** Writes what the file sink has not got yet; false when the file refuses it. */
    bool writePending()
    {
        // Nothing to write counts as success, so perform can call this for replies kept in memory
        // too.
        if (fileSink == nullptr || pending.empty())
            return true;

        const auto written = fileSink->write (pending.data(), pending.size());
        // Emptied after a failed write as well, so the same pieces are not tried again; the
        // capacity stays for the next round.
        pending.clear();

        if (! written)
            fileSinkFailed = true;

        return written;
    }

private:
    /** Keeps a piece for the file, which gets the pieces in large writes. */
    bool collect (const char* data, size_t bytes)
    {
        pending.insert (pending.end(), data, data + bytes);
        // With 1,040,000 bytes held, a piece of 16,000 brings the total to 1,056,000, past the
        // 1,048,576 threshold, and everything goes out in one write.
        return pending.size() < fileWriteSize || writePending();
    }

    // Opens the file at the first piece of the body, because only then is the final status known.
    // A successful reply with an empty body never gets here and leaves an existing file as it was.
    juce::FileOutputStream* getFileSink()
    {
        if (request.responseFile == juce::File() || fileSinkFailed)
            return nullptr;

        if (fileSink == nullptr)
        {
            long status = 0;
            curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);

            if (status < 200 || status > 299)
                return nullptr;

            request.responseFile.getParentDirectory().createDirectory();
            // FileOutputStream appends to a file that exists, so an older one has to go first.
            request.responseFile.deleteFile();
            // The stream's own buffer stays off: its last write would happen unchecked when it goes,
            // and the framework's flush also forces the file to disk, which costs a large download
            // dearly. The pieces are gathered here instead and every write is checked.
            fileSink = std::make_unique<juce::FileOutputStream> (request.responseFile, 0);
            // Room for a buffer just under the threshold plus one more piece of up to
            // CURL_MAX_WRITE_SIZE, so gathering does not reallocate.
            pending.reserve (fileWriteSize + CURL_MAX_WRITE_SIZE);

            if (! fileSink->openedOk())
            {
                fileSink.reset();
                fileSinkFailed = true;
                return nullptr;
            }
        }

        return fileSink.get();
    }
};

namespace
{
// libcurl consults the progress callback only about once a second while a
// reply is awaited; a thread that is being stopped cannot wait that long. The
// multi interface lets the abort check run between short polls instead.
constexpr int abortPollMs = 50;

// Stands in for curl_easy_perform and gives the same kind of result, but returns to its own loop
// between polls to ask the abort check.
CURLcode performWatched (CURL* handle, const HttpRequest::Transfer& transfer)
{
    std::unique_ptr<CURLM, decltype (&curl_multi_cleanup)> multi (curl_multi_init(), &curl_multi_cleanup);

    // Without a multi handle the request still runs; an abort is then noticed only when libcurl
    // calls one of the callbacks.
    if (multi == nullptr || curl_multi_add_handle (multi.get(), handle) != CURLM_OK)
        return curl_easy_perform (handle);

    auto result = CURLE_OK;
    int running = 1;

    while (running > 0)
    {
        if (curl_multi_perform (multi.get(), &running) != CURLM_OK)
        {
            result = CURLE_FAILED_INIT;
            break;
        }

        if (running > 0)
        {
            // Asked only while the transfer is running, so one that has just finished keeps its
            // own result.
            if (transfer.shouldAbort())
            {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }

            // Wakes early when the connection has something to do, otherwise after 50 ms, which
            // bounds the wait before the next abort check.
            curl_multi_poll (multi.get(), nullptr, 0, abortPollMs, nullptr);
        }
    }

    int queued = 0;

    // A finished transfer leaves its result code in this queue. After an abort there is no such
    // message, so the code set in the loop stands.
    while (auto* message = curl_multi_info_read (multi.get(), &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
            result = message->data.result;

    // Detached before the multi handle is cleaned up, since the caller still reads the status from
    // the easy handle.
    curl_multi_remove_handle (multi.get(), handle);
    return result;
}
} // namespace

HttpRequest::HttpRequest (juce::String addressToUse) : address (std::move (addressToUse)) {}

HttpRequest& HttpRequest::withMethod (const juce::String& newMethod)
{
    // perform compares the method with upper-case names, so "put" must become "PUT" to be sent as
    // an upload.
    method = newMethod.toUpperCase();
    return *this;
}

HttpRequest& HttpRequest::withHeader (const juce::String& name, const juce::String& value)
{
    // A header with an empty name or a line break in either part is left out without an error.
    if (name.isNotEmpty() && isSafeHeaderText (name) && isSafeHeaderText (value))
        headerLines.add (name.trim() + ": " + value.trim());

    return *this;
}

HttpRequest& HttpRequest::withHeaderLines (const juce::String& lines)
{
    // Takes complete lines such as the one SharedAuthorization::makeHeader builds. An empty text
    // adds nothing.
    for (const auto& line : juce::StringArray::fromLines (lines))
        if (line.containsChar (':'))
            withHeader (line.upToFirstOccurrenceOf (":", false, false),
                        line.fromFirstOccurrenceOf (":", false, false));

    return *this;
}

HttpRequest& HttpRequest::withBody (const juce::String& text, const juce::String& contentType)
{
    body.reset();
    body.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // A request has one body, from text or from a file; setting either drops the other.
    bodyFile = juce::File();
    hasBody = true;
    return withHeader ("Content-Type", contentType);
}

HttpRequest& HttpRequest::withFormParameters (const juce::StringPairArray& parameters)
{
    // This runs before perform, so libcurl may not have been set up yet.
    initialiseCurlOnce();
    std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> handle (curl_easy_init(), &curl_easy_cleanup);
    return withBody (formEncode (handle.get(), parameters), "application/x-www-form-urlencoded");
}

HttpRequest& HttpRequest::withBodyFromFile (const juce::File& file)
{
    body.reset();
    bodyFile = file;
    hasBody = true;
    return *this;
}

HttpRequest& HttpRequest::withResponseToFile (const juce::File& file)
{
    responseFile = file;
    return *this;
}

HttpRequest& HttpRequest::withResponseObserver (std::function<void (const char*, size_t)> observer)
{
    responseObserver = std::move (observer);
    return *this;
}

HttpRequest& HttpRequest::withReplyLimit (size_t bytes)
{
    // Callers can only lower the limit; a value above maxReplyBytes is cut to it.
    replyLimit = juce::jmin (bytes, maxReplyBytes);
    return *this;
}

HttpRequest& HttpRequest::withHttpsOnly()
{
    httpsOnly = true;
    return *this;
}

HttpRequest& HttpRequest::withConnectTimeout (int milliseconds)
{
    // At least 1, because libcurl reads 0 as its own default time-out. For the reply and low-speed
    // limits below, 0 would switch them off.
    connectTimeoutMs = juce::jmax (1, milliseconds);
    return *this;
}

HttpRequest& HttpRequest::withReplyTimeout (int milliseconds)
{
    replyTimeoutMs = juce::jmax (1, milliseconds);
    return *this;
}

HttpRequest& HttpRequest::withLowSpeedTimeout (int seconds, int bytesPerSecond)
{
    lowSpeedSeconds = juce::jmax (1, seconds);
    lowSpeedBytesPerSecond = juce::jmax (1, bytesPerSecond);
    return *this;
}

HttpRequest& HttpRequest::withRedirects (int maximum)
{
    maxRedirects = juce::jmax (0, maximum);
    return *this;
}

HttpRequest& HttpRequest::withProgress (std::function<void (const Progress&)> callback)
{
    progressCallback = std::move (callback);
    return *this;
}

HttpRequest& HttpRequest::withAbortCheck (std::function<bool()> shouldAbort)
{
    // Called often on the thread that runs perform, from the callbacks and between polls, so it
    // has to return quickly.
    abortCheck = std::move (shouldAbort);
    return *this;
}

HttpResponse HttpRequest::perform() const
{
    initialiseCurlOnce();

    HttpResponse response;
    std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> owner (curl_easy_init(), &curl_easy_cleanup);
    auto* handle = owner.get();
    // The empty initialisers are bodySource, fileSink and pending; the two flags keep their
    // defaults.
    Transfer transfer{*this, response, handle, {}, {}, {}};

    if (handle == nullptr)
    {
        response.errorText = "could not create a transfer";
        return response;
    }

    juce::int64 bodySize = 0;

    if (hasBody)
    {
        if (bodyFile != juce::File())
        {
            auto stream = std::make_unique<juce::FileInputStream> (bodyFile);

            if (! stream->openedOk())
            {
                response.errorText = "cannot read " + bodyFile.getFullPathName();
                return response;
            }

            bodySize = stream->getTotalLength();
            transfer.bodySource = std::move (stream);
        }
        else
        {
            bodySize = (juce::int64)body.getSize();
            // The stream reads the request's own body without copying it, so the request must stay
            // unchanged until perform returns.
            transfer.bodySource = std::make_unique<juce::MemoryInputStream> (body, false);
        }
    }

    const auto verb = method.isNotEmpty() ? method : juce::String (hasBody ? "POST" : "GET");
    const auto url = address.toStdString();

    curl_easy_setopt (handle, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its time-outs, which is not workable in a program with
    // several threads.
    curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);

    // A name lookup runs on a thread of libcurl's own, and lasts as long as the system's resolver
    // tries (seconds where a name server does not answer). Ending a transfer would otherwise wait
    // for it; with this, an aborted transfer leaves the lookup to finish and clean up on its own. A
    // library that refuses it (older than the one built against) still transfers: only an abort
    // waits for the lookup then.
    if (curl_easy_setopt (handle, CURLOPT_QUICK_EXIT, 1L) != CURLE_OK)
        reportQuickExitRefusedOnce();
    curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, httpsOnly ? "https" : "http,https");
    curl_easy_setopt (handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 makes libcurl compare the certificate's name with the host; the option above checks the
    // chain of trust.
    curl_easy_setopt (handle, CURLOPT_SSL_VERIFYHOST, 2L);

    if (juce::String (build_config::testCaFile).isNotEmpty())
        curl_easy_setopt (handle, CURLOPT_CAINFO, build_config::testCaFile);

    curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT_MS, (long)connectTimeoutMs);
    curl_easy_setopt (handle, CURLOPT_LOW_SPEED_TIME, (long)lowSpeedSeconds);
    curl_easy_setopt (handle, CURLOPT_LOW_SPEED_LIMIT, (long)lowSpeedBytesPerSecond);

    // Caps the whole exchange only when no file is involved. A large file may rightly take longer,
    // so there the low-speed limit alone ends a transfer that has stalled.
    if (bodyFile == juce::File() && responseFile == juce::File())
        curl_easy_setopt (handle, CURLOPT_TIMEOUT_MS, (long)replyTimeoutMs);

    if (maxRedirects > 0)
    {
        curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt (handle, CURLOPT_MAXREDIRS, (long)maxRedirects);
        // A redirect may lead only to https, even when the first address was http.
        curl_easy_setopt (handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    }

    const auto userAgent = juce::String ("KOVRA-ZADER/") + build_config::version;
    curl_easy_setopt (handle, CURLOPT_USERAGENT, userAgent.toRawUTF8());

    // These options choose how libcurl moves the body, and the custom verb below only changes the
    // name sent. PATCH with a body runs as a POST under its own name.
    if (verb == "GET" && ! hasBody)
        curl_easy_setopt (handle, CURLOPT_HTTPGET, 1L);
    else if (verb == "HEAD")
        curl_easy_setopt (handle, CURLOPT_NOBODY, 1L);
    else if (verb == "PUT")
        curl_easy_setopt (handle, CURLOPT_UPLOAD, 1L);
    else if (hasBody)
        curl_easy_setopt (handle, CURLOPT_POST, 1L);

    if (verb != "GET" && verb != "HEAD" && verb != "PUT" && verb != "POST")
        curl_easy_setopt (handle, CURLOPT_CUSTOMREQUEST, verb.toRawUTF8());

    if (hasBody)
    {
        curl_easy_setopt (handle, CURLOPT_READFUNCTION, &Transfer::readBody);
        curl_easy_setopt (handle, CURLOPT_READDATA, &transfer);

        // Uploads and posts take their length from different options. With the length known,
        // libcurl can announce it instead of sending the body in chunks.
        if (verb == "PUT")
            curl_easy_setopt (handle, CURLOPT_INFILESIZE_LARGE, (curl_off_t)bodySize);
        else
            curl_easy_setopt (handle, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)bodySize);
    }

    curl_slist* headers = nullptr;

    // The service never asks for "100-continue"; waiting for it only delays uploads.
    auto lines = headerLines;
    // A name with nothing after the colon tells libcurl to leave out a header it would add itself.
    lines.add ("Expect:");

    for (const auto& line : lines)
        headers = curl_slist_append (headers, line.toRawUTF8());

    // libcurl keeps only a pointer to the list, so it must last until the transfer is over.
    std::unique_ptr<curl_slist, decltype (&curl_slist_free_all)> headerList (headers, &curl_slist_free_all);
    curl_easy_setopt (handle, CURLOPT_HTTPHEADER, headers);

    // Large transfers move in bigger pieces: fewer callbacks and system calls per megabyte.
    if (responseFile != juce::File())
        curl_easy_setopt (handle, CURLOPT_BUFFERSIZE, (long)largeTransferBufferSize);

    if (bodyFile != juce::File())
        curl_easy_setopt (handle, CURLOPT_UPLOAD_BUFFERSIZE, (long)largeTransferBufferSize);

    curl_easy_setopt (handle, CURLOPT_HEADERFUNCTION, &Transfer::readHeader);
    curl_easy_setopt (handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, &Transfer::writeBody);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &transfer);
    // libcurl calls the progress function only when this option is turned off.
    curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt (handle, CURLOPT_XFERINFODATA, &transfer);

    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt (handle, CURLOPT_ERRORBUFFER, errorBuffer);

    const auto result = performWatched (handle, transfer);

    long status = 0;
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);
    response.statusCode = (int)status;
    // Says that the exchange ran to its end, not that the service agreed: a 404 received in full
    // is completed too.
    response.completed = result == CURLE_OK;
    // An abort noticed in writeBody comes back as a write error, so the check is asked once more.
    response.aborted = result == CURLE_ABORTED_BY_CALLBACK || transfer.shouldAbort();
    response.transferError = (int)result;

    // What arrived is in the file, also when the reply was cut short; a file that refuses the last
    // pieces fails the request like one that refused them in passing.
    if (! transfer.writePending())
    {
        response.completed = false;
        response.errorText = "cannot write " + responseFile.getFullPathName();
    }

    // Closes the file before the caller gets the response, and only after the last pieces were
    // written.
    transfer.fileSink.reset();

    // Comes first because the oversized reply also ended in a write error, whose message would
    // hide the real reason.
    if (transfer.replyTooLarge)
    {
        // Half a reply must not pass for a whole one.
        response.body.reset();
        response.errorText = "the reply is larger than " + juce::String ((juce::int64)replyLimit) + " bytes";
    }
    else if (result != CURLE_OK)
    {
        // The buffer starts zeroed, so an empty one means libcurl gave no details and the general
        // text for the code is used.
        response.errorText =
            errorBuffer[0] != 0 ? juce::String (errorBuffer) : juce::String (curl_easy_strerror (result));
    }

    return response;
}

} // namespace http
