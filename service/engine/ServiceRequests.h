#pragma once

#include "service/engine/SeparationTiming.h"
#include "service/http/HttpRequest.h"

/** What every phase of a separation job needs to talk to the service. */
namespace engine::requests
{

/** How many redirects a request to the services API follows. */
constexpr int maxRedirects = 5;

/** How many times a request answered 408 is sent again. */
constexpr int timeoutRepeats = 3;

/** 401 or 403: the service turned the token down. */
bool isRefusal (int status);

bool isSuccess (int status);

/** True for an https address with something after the scheme. Every address the service hands
    back is checked: the job sends its file or its token wherever it points. */
bool isSecureAddress (const juce::String& address);

/** A request with the job's connection time-out and its limit for a stalled transfer. */
http::HttpRequest makeRequest (const juce::String& address, const SeparationTiming& timing);

} // namespace engine::requests
