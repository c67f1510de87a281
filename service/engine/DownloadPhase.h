#pragma once

#include <juce_core/juce_core.h>

namespace engine
{

class SeparationThread;

/** The last phase of a separation job: fetches the result files the server jobs named into the job's
    work directory.

    The services API answers each result address with a redirect to the
    file's storage location; the file is streamed into a ".part" file beside
    its target, which only a complete body replaces. On the job's thread.
*/
class DownloadPhase
{
public:
    explicit DownloadPhase (SeparationThread& job);

    /** Returns when every file is in or the job must stop; throws
        exception::SeparationThreadDownloadFailed. */
    void run();

    /** Fetches one result file; throws exception::SeparationThreadDownloadFailed. */
    void downloadFile (const juce::String& resultAddress, const juce::File& target);

private:
    SeparationThread& job;
    int failedTransfers = 0;

    void downloadFourStems();
    void downloadStemAndRest();
    bool downloadStem (const juce::String& resultAddress, size_t stem);

    /** True when the file is in or the job must stop; false to ask for the file again. */
    bool fetch (const juce::String& location, const juce::File& target);

    void countFailedTransfer (const juce::File& target, juce::int64 received, juce::int64 expected);

    JUCE_DECLARE_NON_COPYABLE (DownloadPhase)
};

} // namespace engine
