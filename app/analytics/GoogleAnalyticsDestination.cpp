#include "app/analytics/GoogleAnalyticsDestination.h"

#include "service/http/HttpRequest.h"

#include <BuildConfig.h>
#include <mutex>

namespace
{
const char* const threadName = "GoogleAnalyticsThread";
const char* const batchPath = "/batch";
const char* const hitPrefix = "v=1&aip=1&tid=";
const char* const categories[] = {"Trigger", "Session", "Export", "Extract", "Error"};
constexpr int connectTimeoutMs = 10000;
constexpr int requestTimeoutMs = 30000;
constexpr size_t maxReplyBytes = 64 * 1024;
constexpr int stopTimeoutMs = 1000;

// While flushing: how long the queue must stay quiet before it counts as empty.
constexpr juce::uint32 flushQuietMs = 300;

std::mutex addressLock;
juce::String collectorOverride;

bool isUnreserved (char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '~' || c == '(' || c == ')';
}
} // namespace

GoogleAnalyticsDestination::GoogleAnalyticsDestination (juce::String collectorAddress, juce::String property,
                                                        int initialPeriodMs)
    : juce::ThreadedAnalyticsDestination (threadName), initialPeriod (juce::jmax (1, initialPeriodMs)),
      batchPeriod (initialPeriod), propertyId (std::move (property)),
      batchAddress (collectorAddress.trimCharactersAtEnd ("/") + batchPath)
{
    startAnalyticsThread (initialPeriod);
}

GoogleAnalyticsDestination::~GoogleAnalyticsDestination()
{
    sendQueuedEventsAndStop();
}

void GoogleAnalyticsDestination::sendQueuedEventsAndStop()
{
    std::call_once (stopOnce,
                    [this]
                    {
                        flush();

                        // The framework's thread looks for the stop between sleeps of 100 ms, and a
                        // request under way ends within a twentieth of a second once
                        // stopLoggingEvents() is called.
                        stopAnalyticsThread (stopTimeoutMs);
                    });
}

juce::String GoogleAnalyticsDestination::getCollectorAddress()
{
    std::lock_guard<std::mutex> lock (addressLock);
    return collectorOverride.isNotEmpty() ? collectorOverride
                                          : juce::String (build_config::analyticsCollectorUrl);
}

juce::String GoogleAnalyticsDestination::getPropertyId()
{
    return build_config::analyticsPropertyId;
}

void GoogleAnalyticsDestination::overrideCollectorAddress (const juce::String& address)
{
    std::lock_guard<std::mutex> lock (addressLock);
    collectorOverride = address;
}

juce::String GoogleAnalyticsDestination::categoryOf (int eventType)
{
    return juce::isPositiveAndBelow (eventType, (int)std::size (categories)) ? categories[eventType] : "";
}

juce::String GoogleAnalyticsDestination::escapeValue (const juce::String& text)
{
    static const char* const hexDigits = "0123456789ABCDEF";
    juce::String escaped;

    for (auto* byte = text.toRawUTF8(); *byte != 0; ++byte)
    {
        const auto c = *byte;

        if (isUnreserved (c))
        {
            escaped << c;
        }
        else
        {
            const auto value = (unsigned char)c;
            escaped << '%' << hexDigits[value >> 4] << hexDigits[value & 0x0f];
        }
    }

    return escaped;
}

juce::StringPairArray GoogleAnalyticsDestination::getEventParameters (const AnalyticsEvent& event)
{
    juce::String label;

    for (const auto& value : event.parameters.getAllValues())
        label << value << "_";

    if (event.parameters.size() > 0)
        label = label.dropLastCharacters (1);

    juce::StringPairArray fields (true);
    fields.set ("t", "event");
    fields.set ("cid", event.userID);
    fields.set ("ec", categoryOf (event.eventType));
    fields.set ("ea", event.name);
    fields.set ("el", label);

    for (int i = 0; i < event.userProperties.size(); ++i)
        fields.set (event.userProperties.getAllKeys()[i], event.userProperties.getAllValues()[i]);

    return fields;
}

juce::String GoogleAnalyticsDestination::formatEvent (const AnalyticsEvent& event) const
{
    const auto fields = getEventParameters (event);
    juce::StringArray pairs;

    for (int i = 0; i < fields.size(); ++i)
        pairs.add (fields.getAllKeys()[i] + "=" + escapeValue (fields.getAllValues()[i]));

    return hitPrefix + propertyId + "&" + pairs.joinIntoString ("&");
}

int GoogleAnalyticsDestination::nextBatchPeriod (int currentMs, int initialMs, bool delivered) noexcept
{
    if (delivered)
        return initialMs;

    return (int)juce::jmin ((juce::int64)maxBatchPeriodMs, (juce::int64)juce::jmax (1, currentMs) * 2);
}

bool GoogleAnalyticsDestination::logBatchedEvents (const juce::Array<AnalyticsEvent>& events)
{
    juce::StringArray lines;

    for (const auto& event : events)
        lines.add (formatEvent (event));

    // Only a batch taken from the queue after the flush began tells whether the queue is empty. The
    // framework takes a batch just before it hands it over here, so one handed over after the flush
    // began may have been taken before; one handed over after another ended during the flush was
    // taken after that end.
    const auto partOfFlush = flushing.load() && batchEndedDuringFlush.load();
    const auto delivered = sendBatch (lines.joinIntoString ("\n"));
    const juce::ScopedLock lock (periodLock);
    const juce::ScopeGuard noteEnd{[this]
                                   {
                                       if (flushing)
                                           batchEndedDuringFlush = true;
                                   }};

    if (partOfFlush)
    {
        noteFlushAttempt (events.size(), delivered);
    }
    else if (flushing)
    {
        // Perhaps taken before the flush: what was queued meanwhile goes in the next round, at once.
        lastFlushActivity = juce::Time::getMillisecondCounter();
    }
    else
    {
        batchPeriod = nextBatchPeriod (batchPeriod, initialPeriod, delivered);
        setBatchPeriod (batchPeriod);
    }

    return delivered;
}

bool GoogleAnalyticsDestination::sendBatch (const juce::String& body)
{
    {
        const juce::ScopedLock lock (streamLock);

        if (stopping)
            return false;

        sending = true;
    }

    const auto response = http::HttpRequest (batchAddress)
                              .withHttpsOnly()
                              .withMethod ("POST")
                              .withBody (body, "text/plain; charset=utf-8")
                              .withConnectTimeout (connectTimeoutMs)
                              .withReplyTimeout (requestTimeoutMs)
                              .withReplyLimit (maxReplyBytes)
                              .withAbortCheck ([this] { return stopping.load(); })
                              .perform();

    sending = false;
    return response.completed && response.statusCode >= 200 && response.statusCode < 300;
}

void GoogleAnalyticsDestination::stopLoggingEvents()
{
    const juce::ScopedLock lock (streamLock);
    stopping = true;
}

void GoogleAnalyticsDestination::noteFlushAttempt (int batchSize, bool delivered)
{
    // A short batch emptied the queue; a refusal will not be better a moment later.
    if (! delivered || batchSize < maxBatchSize)
        flushed = true;

    lastFlushActivity = juce::Time::getMillisecondCounter();
}

void GoogleAnalyticsDestination::flush()
{
    const auto start = juce::Time::getMillisecondCounter();

    {
        // A batch that ends meanwhile must not set its back-off over this.
        const juce::ScopedLock lock (periodLock);
        lastFlushActivity = start;
        flushing = true;

        // The framework's thread re-reads the period while it waits: the next batch goes within its
        // 100 ms polling step, whatever back-off it was in.
        setBatchPeriod (1);
    }

    while (juce::Time::getMillisecondCounter() - start < (juce::uint32)initialPeriod && ! flushed)
    {
        const auto quiet = juce::Time::getMillisecondCounter() - lastFlushActivity.load();

        if (! sending && quiet >= flushQuietMs)
            break;

        juce::Thread::sleep (10);
    }
}
