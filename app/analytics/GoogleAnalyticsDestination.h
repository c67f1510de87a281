#pragma once

#include <atomic>
#include <juce_analytics/juce_analytics.h>
#include <mutex>

/** Delivers the usage events to the analytics collector in Measurement Protocol batches.

    The framework's thread "GoogleAnalyticsThread" queues the events and hands at most 20 at a
    time to logBatchedEvents(), which posts them as one request to the collector's "/batch"
    endpoint over https. Only a success reply counts as delivered; after a failure the batch is
    tried again after twice the previous period, up to ten minutes. Nothing is kept on disk.
    Deleting the destination sends what is queued, within about a second even when the
    collector does not answer, and sends nothing afterwards.
*/
class GoogleAnalyticsDestination : public juce::ThreadedAnalyticsDestination
{
public:
    static constexpr int defaultInitialPeriodMs = 1000;
    static constexpr int maxBatchPeriodMs = 10 * 60 * 1000;
    static constexpr int maxBatchSize = 20;

    /** Starts the thread at once. The period is the time between two batches while all goes well. */
    explicit GoogleAnalyticsDestination (juce::String collectorAddress = getCollectorAddress(),
                                         juce::String propertyId = getPropertyId(),
                                         int initialPeriodMs = defaultInitialPeriodMs);

    /** Sends what is queued and stops the thread (sendQueuedEventsAndStop()). */
    ~GoogleAnalyticsDestination() override;

    /** Sends what is queued (for at most the initial period), then stops the thread; nothing is sent
        afterwards. Once only: later calls return at once. Any thread but the analytics one. */
    void sendQueuedEventsAndStop();

    /** Whether sendQueuedEventsAndStop() has begun. */
    bool isStopping() const noexcept { return flushing.load(); }

    int getMaximumBatchSize() override { return maxBatchSize; }

    /** Formats and posts one batch (the framework's thread); true when the collector took it. */
    bool logBatchedEvents (const juce::Array<AnalyticsEvent>& events) override;

    /** Ends a request under way; every later batch returns false without being sent. */
    void stopLoggingEvents() override;

    void saveUnloggedEvents (const std::deque<AnalyticsEvent>&) override {}
    void restoreUnloggedEvents (std::deque<AnalyticsEvent>&) override {}

    /** One hit line: "v=1&aip=1&tid=" and the property, then t, cid, ec, ea, el and the user properties. */
    juce::String formatEvent (const AnalyticsEvent& event) const;

    /** The hit's fields of one event, in order. */
    static juce::StringPairArray getEventParameters (const AnalyticsEvent& event);

    /** Percent-escapes every byte of the UTF-8 text except A-Z, a-z, 0-9 and "_-.~()". */
    static juce::String escapeValue (const juce::String& text);

    /** "Trigger", "Session", "Export", "Extract", "Error" for types 0 to 4; empty otherwise. */
    static juce::String categoryOf (int eventType);

    /** The period after an attempt: the initial one after a success, twice the current after a
        failure, never above maxBatchPeriodMs. */
    static int nextBatchPeriod (int currentMs, int initialMs, bool delivered) noexcept;

    int getBatchPeriod() const noexcept { return batchPeriod.load(); }

    /** The collector and property of this build; tests point the collector at a local stand-in. */
    static juce::String getCollectorAddress();
    static juce::String getPropertyId();
    static void overrideCollectorAddress (const juce::String& address);

private:
    bool sendBatch (const juce::String& body);
    void flush();
    void noteFlushAttempt (int batchSize, bool delivered);

    const int initialPeriod;
    std::atomic<int> batchPeriod;
    juce::CriticalSection streamLock, periodLock;
    std::atomic<bool> stopping{false};
    const juce::String propertyId;
    const juce::String batchAddress;

    // While the destructor flushes: whether the queue is known to be empty or the collector failed,
    // whether a batch is being sent, and when the last batch ended.
    std::atomic<bool> flushing{false}, flushed{false}, sending{false}, batchEndedDuringFlush{false};
    std::once_flag stopOnce;
    std::atomic<juce::uint32> lastFlushActivity{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GoogleAnalyticsDestination)
};
