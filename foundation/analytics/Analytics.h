#pragma once

#include <juce_core/juce_core.h>

#include "foundation/analytics/AnalyticsEvents.h"

namespace analytics
{

/** Hands one usage event to the framework's analytics object, from any thread.

    Never fails for the caller: without a destination, or while analytics is
    suspended, the event is simply dropped.
*/
void logEvent (const juce::String& name, const juce::StringPairArray& parameters = {},
               int type = analytics_events::triggerEvent);

} // namespace analytics
