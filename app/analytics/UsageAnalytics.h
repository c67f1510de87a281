#pragma once

#include <juce_core/juce_core.h>

// The set-up of usage analytics, done once per process however often the main component is
// built. All of it runs on the message thread.

/** Whether the user allows usage analytics (the "usage_analytics" setting, true unless set false). */
bool isUsageAnalyticsAllowed();

/** The analytics client id ("cid"): a random UUID made on first use and kept in the settings. */
void setAnalyticsUserId();

/** "cd1", the operating system's name, and "ul", its display language. */
void setSystemUserProperties();

/** "an" and "av", the application's name and version. */
void setApplicationUserProperties();

/** "sr", the primary display's size in logical pixels ("0x0" without a primary display). */
void setScreenUserProperty();

/** Adds the collector's destination to the framework's analytics object unless it holds one already,
    and only when the user allows usage analytics; true when a destination was added. */
bool addAnalyticsDestinationOnce();

/** Resumes analytics and logs "enable_usage_analytics", when the user allows it; otherwise
    analytics stays suspended and nothing is logged. */
void enableAnalytics();

/** Resumes analytics after the content was built again, when the user allows it. */
void resumeAnalytics();
