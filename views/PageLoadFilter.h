#pragma once

#include "views/HomePagePolicy.h"

namespace custom
{

/** Reads the web engine's load events as "the home page loaded" or "it failed".

    The engine on this platform reports in its own order: a finished load of
    "about:blank" comes first, always; a failed load is followed by finished
    loads of "about:blank" and of the failing address, which then shows the
    engine's error page. So only a finished load on the home page's origin,
    other than the empty page, with no error since the load was asked for,
    counts as a success; an error is a failure whatever finishes after it.
    Message thread only.
*/
class PageLoadFilter
{
public:
    enum class Outcome
    {
        none,
        succeeded,
        failed
    };

    explicit PageLoadFilter (HomePagePolicy policy);

    /** A new load of the home page was asked for: an earlier error no longer counts. */
    void loadRequested();

    Outcome pageFinished (const juce::String& address);
    Outcome loadFailed();

private:
    HomePagePolicy policy;
    bool errorSinceRequest = false;
};

} // namespace custom
