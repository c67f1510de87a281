/*
 * Keeps one flag between load events: a request clears it, a failure sets it, and while it is set
 * a finished home page reports none instead of success.
 */
#include "views/PageLoadFilter.h"

namespace custom
{

PageLoadFilter::PageLoadFilter (HomePagePolicy policyToUse) : policy (std::move (policyToUse)) {}

void PageLoadFilter::loadRequested()
{
    errorSinceRequest = false;
}

PageLoadFilter::Outcome PageLoadFilter::pageFinished (const juce::String& address)
{
    if (errorSinceRequest || address == HomePagePolicy::blankPage || ! policy.isOnHomeOrigin (address))
        return Outcome::none;

    return Outcome::succeeded;
}

PageLoadFilter::Outcome PageLoadFilter::loadFailed()
{
    errorSinceRequest = true;
    return Outcome::failed;
}

} // namespace custom
