/*
 * Prepares the framework's analytics object: its user id, its user properties, the destination
 * that posts events, and its suspended state. Properties go through the AnalyticsUserProperties
 * instance, which hands on the merged set; the rest is set on juce::Analytics directly. Adding the
 * destination and resuming each read the user's choice from the settings anew, while the id and
 * the properties are set without consulting it.
 */
#include "app/analytics/UsageAnalytics.h"

#include "app/ApplicationIdentity.h"
#include "app/analytics/AnalyticsUserProperties.h"
#include "app/analytics/GoogleAnalyticsDestination.h"
#include "foundation/analytics/Analytics.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
const char* const operatingSystemName = "Linux";

void setUserProperties (const juce::StringPairArray& pairs)
{
    if (auto* properties = AnalyticsUserProperties::getInstance())
        properties->setProperties (pairs);
}
} // namespace

bool isUsageAnalyticsAllowed()
{
    settings::SharedSettings holder;
    auto* file = holder->getUserSettings();
    // A missing settings file counts as permission, like a missing key.
    return file == nullptr || file->getBoolValue (settings_keys::usageAnalytics, true);
}

void setAnalyticsUserId()
{
    settings::SharedSettings holder;
    auto* file = holder->getUserSettings();
    auto clientId = file != nullptr ? file->getValue (settings_keys::analyticsClientId) : juce::String();

    // The round trip also rejects ids that parse but are written differently: 32 hex digits
    // without dashes differ from the dashed form and are replaced.
    if (juce::Uuid (clientId).isNull() || juce::Uuid (clientId).toDashedString() != clientId)
    {
        clientId = juce::Uuid().toDashedString();

        // Without a settings file the id is not kept, and the next call makes another.
        if (file != nullptr)
            file->setValue (settings_keys::analyticsClientId, clientId);
    }

    juce::Analytics::getInstance()->setUserId (clientId);
}

void setSystemUserProperties()
{
    juce::StringPairArray pairs;
    pairs.set (AnalyticsUserProperties::operatingSystemKey, operatingSystemName);
    pairs.set (AnalyticsUserProperties::displayLanguageKey, juce::SystemStats::getDisplayLanguage());
    setUserProperties (pairs);
}

void setApplicationUserProperties()
{
    juce::StringPairArray pairs;
    pairs.set (AnalyticsUserProperties::applicationNameKey, application_identity::name);
    pairs.set (AnalyticsUserProperties::applicationVersionKey, application_identity::version);
    setUserProperties (pairs);
}

void setScreenUserProperty()
{
    juce::String size ("0x0");

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        size = juce::String (display->totalArea.getWidth()) + "x" +
               juce::String (display->totalArea.getHeight());

    AnalyticsUserProperties::setProperty (AnalyticsUserProperties::screenSizeKey, size);
}

bool addAnalyticsDestinationOnce()
{
    if (! isUsageAnalyticsAllowed())
        return false;

    auto& destinations = juce::Analytics::getInstance()->getDestinations();

    for (auto* destination : destinations)
        if (dynamic_cast<GoogleAnalyticsDestination*> (destination) != nullptr)
            return false;

    // The analytics object takes ownership. The constructor starts a thread, so both checks come
    // first.
    juce::Analytics::getInstance()->addDestination (new GoogleAnalyticsDestination());
    return true;
}

void enableAnalytics()
{
    if (! isUsageAnalyticsAllowed())
        return;

    // Comes before the event below, because juce::Analytics drops events logged while suspended.
    juce::Analytics::getInstance()->setSuspended (false);

    juce::StringPairArray parameters;
    parameters.set (analytics_events::labelKey, "true");
    analytics::logEvent (analytics_events::enableUsageAnalytics, parameters, analytics_events::sessionEvent);
}

void resumeAnalytics()
{
    // No event is logged here, so a rebuild does not repeat the one from enableAnalytics().
    if (isUsageAnalyticsAllowed())
        juce::Analytics::getInstance()->setSuspended (false);
}
