#pragma once

#include <juce_core/juce_core.h>

namespace engine
{

class SeparationThread;

/** The first phase of a separation job: puts the source file on the storage service.

    The storage service hands out a pre-signed address for a fresh object name
    under the user's folder, and the file goes there in one PUT. While the
    project's cache entry is valid its last upload is reused and nothing is
    sent. On the job's thread.
*/
class UploadPhase
{
public:
    explicit UploadPhase (SeparationThread& job);

    /** Returns when the source is on the service or the job must stop; throws
        exception::SeparationThreadUploadFailed. */
    void run();

private:
    SeparationThread& job;

    bool reuseCachedUpload();
    juce::URL makeStorageAddress() const;

    /** Asks for the pre-signed address; gives the reply's status. */
    int getPresignedUrl (juce::String& presignedAddress, const juce::URL& storageAddress,
                         const juce::String& header);

    void putFile (const juce::String& presignedAddress);
    void keepSourceAddress (const juce::URL& storageAddress);

    JUCE_DECLARE_NON_COPYABLE (UploadPhase)
};

} // namespace engine
