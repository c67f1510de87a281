#pragma once

#include "app/updater/VersionInfo.h"

#include <juce_core/juce_core.h>

namespace updater
{

/** Downloads the offered installer on "Download Update Run Thread".

    The file arrives as "<name>.part" beside the target and takes the target's name only
    after a 200 reply whose body has the announced length and the SHA-256 the feed gave;
    otherwise the part file is removed and any file already under the target's name stays
    as it was. The file is never run or made executable. Deleting the object stops the
    transfer within a fraction of a second and leaves no part file behind.
*/
class DownloadUpdateThread : public juce::Thread
{
public:
    enum class Outcome
    {
        running,
        complete,
        refused,   // no 200 reply (no connection, an error status, an address that is not https)
        cutShort,  // the transfer ended early, or fewer or more bytes than announced arrived
        corrupted, // the bytes are not the ones the feed names
        notWritten // the file could not be written or put in place
    };

    /** Copies what it needs and starts the thread at once. */
    DownloadUpdateThread (const juce::File& targetFile, const juce::URL& feedUrl, const VersionInfo& offered);

    /** Asks the thread to stop and waits for it: the transfer notices within a fraction of a second. */
    ~DownloadUpdateThread() override;

    void run() override;

    /** Bytes written over the announced length, 0 to 1; 1 once the file is in place. Any thread. */
    double getProgress() const;

    /** How the download ended; running until then. Any thread. */
    Outcome getOutcome() const;

    const juce::File& getTargetFile() const noexcept { return targetFile; }

    /** The file the bytes are written to before they are checked. */
    static juce::File partFileFor (const juce::File& target);

    /** How long the destructor waits; the transfer checks for the stop far more often. */
    static constexpr int stopTimeoutMs = 5000;

private:
    Outcome download (const juce::File& partFile);
    void setProgress (double value);
    void finish (Outcome outcome);

    const juce::URL feedUrl;
    const VersionInfo offered;
    const juce::File targetFile;
    double progress = 0.0;
    Outcome outcome = Outcome::running;
    juce::CriticalSection progressLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadUpdateThread)
};

} // namespace updater
