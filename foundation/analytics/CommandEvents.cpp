/*
 * Turns a command invocation into at most one analytics event, choosing the name first and logging
 * only if there is one.
 */
#include "foundation/analytics/CommandEvents.h"

#include "foundation/analytics/Analytics.h"

namespace analytics
{

using Invocation = juce::ApplicationCommandTarget::InvocationInfo;

const char* commandEventName (const analytics_events::CommandEvent& event,
                              Invocation::InvocationMethod method) noexcept
{
    switch (method)
    {
        case Invocation::fromKeyPress:
            return event.key;
        case Invocation::fromMenu:
            return event.menu;
        case Invocation::fromButton:
            return event.button;
        case Invocation::direct:
            return event.direct;
    }

    // Reached only for a value outside the enumerators above; logCommandEvent then logs nothing.
    return nullptr;
}

void logCommandEvent (const analytics_events::CommandEvent& event, Invocation::InvocationMethod method)
{
    // Stops a nullptr here, before it could be converted into an event name.
    if (const auto* name = commandEventName (event, method))
        logEvent (name);
}

} // namespace analytics
