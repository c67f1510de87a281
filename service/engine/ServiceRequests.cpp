/*
 * Sorts reply statuses and addresses by plain comparison, and starts a request with two limits
 * from the job's timing.
 */
#include "service/engine/ServiceRequests.h"

namespace engine::requests
{

bool isRefusal (int status)
{
    return status == 401 || status == 403;
}

bool isSuccess (int status)
{
    return status >= 200 && status <= 299;
}

bool isSecureAddress (const juce::String& address)
{
    return address.startsWithIgnoreCase ("https://") && address.length() > 8;
}

http::HttpRequest makeRequest (const juce::String& address, const SeparationTiming& timing)
{
    return http::HttpRequest (address)
        .withConnectTimeout (timing.connectTimeoutMs)
        .withLowSpeedTimeout (timing.stalledTransferSeconds);
}

} // namespace engine::requests
