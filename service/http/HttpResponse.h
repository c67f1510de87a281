#pragma once

#include <juce_core/juce_core.h>

namespace http
{

/** What one request brought back.

    A status code of 0 means no reply arrived at all (no connection, a refused
    certificate, a time-out before the status line, an abort); errorText then
    says why, in words fit for the error log.
*/
struct HttpResponse
{
    int statusCode = 0;
    juce::StringPairArray headers{true};
    juce::MemoryBlock body;
    juce::int64 bodySize = 0;
    bool completed = false;
    bool aborted = false;

    /** libcurl's result code for the transfer; 0 when it ran to its end. */
    int transferError = 0;
    juce::String errorText;

    /** True when the server answered with a status line. */
    bool hasReply() const noexcept { return statusCode > 0; }

    /** The body kept in memory, read as UTF-8. */
    juce::String getBodyText() const { return body.toString(); }

    /** The body parsed as JSON; a void var when it is not JSON. */
    juce::var getBodyJson() const;
};

} // namespace http
