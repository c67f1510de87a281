#pragma once

#include "service/http/HttpResponse.h"

#include <functional>
#include <juce_core/juce_core.h>

namespace http
{

/** One HTTPS request to the separation service or the identity provider.

    Every request of the service client goes through here, on libcurl. TLS
    peers are always verified; redirects, when allowed, only go to https
    addresses. The body can come from memory or be streamed from a file, and
    a successful reply can be streamed into a file, so large transfers never
    sit in memory whole. A reply kept in memory is capped in size, and a
    request that streams nothing has an overall time-out. perform() blocks the calling thread: a worker that
    must stop early gives an abort check, which libcurl consults at least once
    a second and on every piece of data.
*/
class HttpRequest
{
public:
    /** Bytes moved so far; totals are 0 while unknown. */
    struct Progress
    {
        juce::int64 bytesSent = 0, bytesToSend = 0, bytesReceived = 0, bytesToReceive = 0;
    };

    static constexpr int defaultConnectTimeoutMs = 10000;
    static constexpr int defaultLowSpeedSeconds = 60;

    /** The overall limit of a request whose body and reply both stay in memory. */
    static constexpr int defaultReplyTimeoutMs = 30000;

    /** The largest reply body kept in memory; a longer one ends the request. */
    static constexpr size_t maxReplyBytes = 1024 * 1024;

    explicit HttpRequest (juce::String address);

    /** "GET" unless set; a request with a body and no method is a "POST". */
    HttpRequest& withMethod (const juce::String& method);

    /** Adds one header; a name or value holding a line break is refused (dropped). */
    HttpRequest& withHeader (const juce::String& name, const juce::String& value);

    /** Adds headers given as "Name: value" lines separated by line breaks. */
    HttpRequest& withHeaderLines (const juce::String& lines);

    HttpRequest& withBody (const juce::String& text, const juce::String& contentType);
    HttpRequest& withFormParameters (const juce::StringPairArray& parameters);
    HttpRequest& withBodyFromFile (const juce::File& file);

    /** Streams the body of a 2xx reply into this file (replacing it); other replies stay in memory.
        A reply cut short leaves what arrived: check HttpResponse::completed before using the file. */
    HttpRequest& withResponseToFile (const juce::File& file);

    /** Called with every piece of a 2xx reply as it is written to the response file (the worker's thread). */
    HttpRequest& withResponseObserver (std::function<void (const char* data, size_t size)> observer);

    /** A smaller cap than maxReplyBytes for a reply kept in memory. */
    HttpRequest& withReplyLimit (size_t bytes);

    /** Refuses any address (and any redirect) that is not https; the reply then has no status. */
    HttpRequest& withHttpsOnly();

    HttpRequest& withConnectTimeout (int milliseconds);

    /** The overall limit, connection included, of a request that streams neither its body
        from a file nor its reply into one. Streamed transfers only have the low-speed limit:
        their length follows the file's size. */
    HttpRequest& withReplyTimeout (int milliseconds);

    /** Gives up when fewer than bytesPerSecond move for this many seconds. */
    HttpRequest& withLowSpeedTimeout (int seconds, int bytesPerSecond = 1);

    /** Follows up to this many redirects, to https addresses only; 0 (the default) follows none. */
    HttpRequest& withRedirects (int maximum);

    HttpRequest& withProgress (std::function<void (const Progress&)> callback);

    /** Consulted during the transfer; returning true ends it at once. */
    HttpRequest& withAbortCheck (std::function<bool()> shouldAbort);

    const juce::String& getAddress() const noexcept { return address; }

    /** Runs the request to its end; never throws for network faults. */
    HttpResponse perform() const;

    /** What libcurl's callbacks share while one request runs. */
    struct Transfer;

private:
    juce::String address;
    juce::String method;
    juce::StringArray headerLines;
    juce::MemoryBlock body;
    juce::File bodyFile;
    bool hasBody = false;
    juce::File responseFile;
    std::function<void (const char*, size_t)> responseObserver;
    size_t replyLimit = maxReplyBytes;
    bool httpsOnly = false;
    int connectTimeoutMs = defaultConnectTimeoutMs;
    int replyTimeoutMs = defaultReplyTimeoutMs;
    int lowSpeedSeconds = defaultLowSpeedSeconds;
    int lowSpeedBytesPerSecond = 1;
    int maxRedirects = 0;
    std::function<void (const Progress&)> progressCallback;
    std::function<bool()> abortCheck;
};

} // namespace http
