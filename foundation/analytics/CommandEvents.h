#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "foundation/analytics/AnalyticsEvents.h"

namespace analytics
{

/** The name a command's event takes for the way it was invoked; nullptr when that way logs nothing. */
const char*
commandEventName (const analytics_events::CommandEvent& event,
                  juce::ApplicationCommandTarget::InvocationInfo::InvocationMethod method) noexcept;

/** Logs a command's event (type 0, no parameters) under the name for the way it was invoked, if it has one.
 */
void logCommandEvent (const analytics_events::CommandEvent& event,
                      juce::ApplicationCommandTarget::InvocationInfo::InvocationMethod method);

} // namespace analytics
