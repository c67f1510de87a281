/*
 * Decodes a reply's in-memory body as JSON, giving void on failure.
 */
#include "service/http/HttpResponse.h"

namespace http
{

juce::var HttpResponse::getBodyJson() const
{
    juce::var parsed;

    if (juce::JSON::parse (getBodyText(), parsed).wasOk())
        return parsed;

    return {};
}

} // namespace http
