/*
 * Fetches the update feed over https, judges its text against the running version and shows the
 * result. checkForUpdates starts a RequestThread, which stores the text and triggers an async
 * update; handleAsyncUpdate then takes the text on the message thread, ends the request and passes
 * the text through judgeFeed to report. checkFeed fetches and judges in one blocking call and
 * shows nothing. The thread reaches the checker only through triggerAsyncUpdate and works on its
 * own copies of the address and limits.
 */
#include "app/updater/UpdateChecker.h"

#include "foundation/dialogs/MessageDisplayer.h"
#include "service/http/HttpRequest.h"

#include <BuildConfig.h>
#include <mutex>

namespace updater
{

namespace
{
const char* const feedRootTag = "kovra_stems_update";
const char* const versionAttribute = "version";
const char* const urlAttribute = "url";
const char* const sha256Attribute = "sha256";
constexpr int maxRedirects = 5;
constexpr int stopTimeoutMs = 2000;

std::mutex feedOverrideLock;
juce::String feedOverride;

// A SHA-256 digest is 32 bytes, so 64 hexadecimal digits. Either case passes, because judgeFeed
// lowers it afterwards.
bool isSha256Text (const juce::String& text)
{
    return text.length() == 64 && text.containsOnly ("0123456789abcdefABCDEF");
}

/** The feed's tags match without regard to case. */
bool isTag (const juce::XmlElement& element, const char* tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}

// The prefix alone is 8 characters, so the length test turns down a bare scheme with nothing after
// it.
bool isHttpsAddress (const juce::String& text)
{
    return text.startsWithIgnoreCase ("https://") && text.length() > 8;
}

/** The feed's text, or an empty text when it could not be had as a whole. */
juce::String fetchFeed (const juce::URL& feedUrl, const UpdateChecker::Limits& limits,
                        std::function<bool()> shouldStop)
{
    const auto response = http::HttpRequest (feedUrl.toString (true))
                              .withHttpsOnly()
                              .withRedirects (maxRedirects)
                              .withConnectTimeout (limits.connectTimeoutMs)
                              .withReplyTimeout (limits.overallTimeoutMs)
                              .withReplyLimit (limits.maxFeedBytes)
                              .withAbortCheck (std::move (shouldStop))
                              .perform();

    // A reply not marked completed counts as no text at all, so judgeFeed is not given half a
    // feed. The empty text fails to parse and the result is failed.
    return response.statusCode == 200 && response.completed ? response.getBodyText() : juce::String();
}
} // namespace

/** Reads the feed off the message thread and hands the text back through the checker's async update. */
class UpdateChecker::RequestThread final : public juce::Thread
{
public:
    RequestThread (UpdateChecker& checkerToTell, const juce::URL& address, const Limits& limitsToUse)
        : juce::Thread ("Update Check Thread"), checker (checkerToTell), feedUrl (address),
          limits (limitsToUse)
    {
        // Started last, when the members that run() reads have been initialised.
        startThread();
    }

    ~RequestThread() override { stopThread (stopTimeoutMs); }

    void run() override
    {
        // The abort check lets stopThread end a transfer early instead of waiting for the feed's
        // own time-outs.
        feedText = fetchFeed (feedUrl, limits, [this] { return threadShouldExit(); });

        // A stopped thread stays quiet, since its checker is already letting it go.
        if (! threadShouldExit())
            checker.triggerAsyncUpdate();
    }

    /** Read on the message thread once the thread has ended. */
    juce::String feedText;

private:
    UpdateChecker& checker;
    const juce::URL feedUrl;
    const Limits limits;
};

UpdateChecker::UpdateChecker (const juce::URL& address, Limits limitsToUse)
    : feedUrl (address), limits (limitsToUse), latest (VersionInfo::parse ("0.0.0.0", {})),
      dialog (std::make_unique<UI::DialogUpdater>())
{
}

UpdateChecker::~UpdateChecker()
{
    // The request goes first, so no late update can reach a dialog that is gone.
    stopRequest();
    dialog.reset();
}

juce::URL UpdateChecker::getReleaseFeedUrl()
{
    std::lock_guard<std::mutex> lock (feedOverrideLock);
    return juce::URL (feedOverride.isNotEmpty() ? feedOverride : juce::String (build_config::updateFeedUrl));
}

void UpdateChecker::overrideReleaseFeedUrl (const juce::URL& address)
{
    std::lock_guard<std::mutex> lock (feedOverrideLock);
    feedOverride = address.toString (true);
}

int UpdateChecker::checkFeed()
{
    return judgeFeed (fetchFeed (feedUrl, limits, nullptr));
}

int UpdateChecker::judgeFeed (const juce::String& feedText)
{
    // A feed has no use for a document type; its entities could only be used to blow the text up.
    if (feedText.containsIgnoreCase ("<!DOCTYPE"))
        return failed;

    const auto document = juce::parseXML (feedText);

    if (document == nullptr || ! isTag (*document, feedRootTag))
        return failed;

    const juce::XmlElement* entry = nullptr;

    // The first matching entry wins; later ones are passed over.
    for (const auto* child : document->getChildIterator())
        if (entry == nullptr && isTag (*child, systemEntryTag))
            entry = child;

    if (entry == nullptr)
        return failed;

    const auto versionText = entry->getStringAttribute (versionAttribute);
    const auto urlText = entry->getStringAttribute (urlAttribute);
    const auto hash = entry->getStringAttribute (sha256Attribute).trim();

    // The installer comes over https and is checked against the feed's hash, or not at all.
    if (versionText.isEmpty() || ! isHttpsAddress (urlText) || ! isSha256Text (hash))
        return failed;

    const auto running = VersionInfo::parse (runningVersion, {});
    const auto offered = VersionInfo::parse (versionText, urlText, hash.toLowerCase());

    if (! offered.isNewerThan (running))
        return notNewer;

    // Reached only for a newer version, so a failed or older answer leaves the earlier offer in
    // place.
    latest = offered;
    return newer;
}

void UpdateChecker::checkForUpdates (bool silent)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (requestThread != nullptr)
    {
        // Loud wins: a silent check joined by a loud one gives true && false = false, and a later
        // silent request keeps it false.
        silentRequest = silentRequest && silent;
        return;
    }

    silentRequest = silent;
    requestThread = std::make_unique<RequestThread> (*this, feedUrl, limits);
}

void UpdateChecker::handleAsyncUpdate()
{
    if (requestThread == nullptr)
        return;

    // The text is complete once the thread has ended, which it does right after asking for this call.
    requestThread->waitForThreadToExit (stopTimeoutMs);
    // Copied out because stopRequest destroys the thread object that holds it. After that
    // requestThread is null, so a new check can start while the result is on show.
    const auto feedText = requestThread->feedText;
    stopRequest();
    report (judgeFeed (feedText), silentRequest);
}

void UpdateChecker::stopRequest()
{
    // The thread is ended before the pending update is cancelled; the other way round, it could
    // trigger one more after the cancel.
    requestThread.reset();
    cancelPendingUpdate();
}

void UpdateChecker::report (int result, bool silent)
{
    if (result == newer)
    {
        // Shown even for a silent check. A dialog that is already open keeps the offer it was
        // built with, because show() returns early.
        dialog->show (feedUrl, latest);
        return;
    }

    if (silent)
        return;

    auto* displayer = UI::MessageDisplayer::getInstance();

    if (displayer == nullptr)
        return;

    if (result == failed)
        messageId = displayer->showMessage (messageId, juce::translate ("Update checker"),
                                            juce::translate ("An error occured while checking for updates"),
                                            juce::translate ("If this keep on going, please contact support"),
                                            nullptr, "OK", false, juce::translate ("Cancel"));
    else
        messageId = displayer->showMessage (messageId, juce::translate ("Update checker"),
                                            juce::translate ("You already have the latest version") + " " +
                                                runningVersion,
                                            {}, nullptr, "OK", false, juce::translate ("Cancel"));
}

bool UpdateChecker::isDownloadRunning() const
{
    return dialog != nullptr && dialog->isDownloadRunning();
}

} // namespace updater
