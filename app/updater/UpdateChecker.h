#pragma once

#include "app/ApplicationIdentity.h"
#include "app/updater/DialogUpdater.h"
#include "app/updater/VersionInfo.h"

#include <juce_events/juce_events.h>
#include <memory>

namespace updater
{

/** How long and how much the update feed may take. */
struct FeedLimits
{
    int connectTimeoutMs = 10000;
    int overallTimeoutMs = 20000;
    size_t maxFeedBytes = 64 * 1024;
};

/** Reads the update feed and offers a newer version, or tells the user the outcome.

    The feed is read on a thread of its own ("Update Check Thread") over https, with a
    connect time-out, an overall time-out and a cap on its size, so a silent host never
    holds up the start or the window. The answer is judged on the message thread. Owned
    by UI::Helper; everything but checkFeed() runs on the message thread.
*/
class UpdateChecker : private juce::AsyncUpdater
{
public:
    enum Result
    {
        notNewer = 0,
        newer = 1,
        failed = 2
    };

    using Limits = FeedLimits;

    /** The running version, with which the feed's offer is compared. */
    static constexpr const char* runningVersion = application_identity::version;

    /** The tag of the feed entry this program reads: the Linux twin of the Windows entry. */
    static constexpr const char* systemEntryTag = "linux";

    explicit UpdateChecker (const juce::URL& feedUrl, Limits limits = {});

    /** Stops a feed request under way, then closes the dialog and its download. */
    ~UpdateChecker() override;

    /** Reads the feed and judges it on the calling thread, blocking it until the answer or a time-out. */
    int checkFeed();

    /** Starts a check. A silent check shows only a newer version; a loud one reports every outcome.
        While a check is under way a further request joins it (a loud one makes it loud). */
    void checkForUpdates (bool silent);

    /** True when the update dialog holds a running download. */
    bool isDownloadRunning() const;

    bool isCheckRunning() const noexcept { return requestThread != nullptr; }

    /** The result of a feed's text: newer versions are stored as the latest. */
    int judgeFeed (const juce::String& feedText);

    const VersionInfo& getLatest() const noexcept { return latest; }
    int getMessageId() const noexcept { return messageId; }
    UI::DialogUpdater& getDialog() noexcept { return *dialog; }

    /** The release feed of this build; tests point it at a local stand-in. */
    static juce::URL getReleaseFeedUrl();
    static void overrideReleaseFeedUrl (const juce::URL& feedUrl);

private:
    class RequestThread;

    void handleAsyncUpdate() override;
    void report (int result, bool silent);
    void stopRequest();

    juce::URL feedUrl;
    Limits limits;
    VersionInfo latest;
    int messageId = -1;
    std::unique_ptr<UI::DialogUpdater> dialog;
    std::unique_ptr<RequestThread> requestThread;
    bool silentRequest = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};

} // namespace updater
