#pragma once

#include <juce_core/juce_core.h>

namespace session
{

/** This run's hold on its session folder, and the folder's removal at the end of the run.

    Every run holds a shared lock on a hidden file beside the folder
    (".<name>.lock") for as long as its claim lives; only a run that can make its
    lock the only one removes the folder, so a folder that another run still uses
    is never touched. Message thread only.
*/
class SessionFolderClaim
{
public:
    /** Claims the session's folder inside the temporary folder; it is not created here. Waits while
        another run is removing a folder of that name. The claim is not held (and removes nothing)
        when the name is not a plain file name (empty, ".", ".." or holding a "/") or when the lock
        file cannot be made. */
    SessionFolderClaim (const juce::File& temporaryFolder, const juce::String& sessionName);

    /** Lets go of the folder and leaves it as it is. */
    ~SessionFolderClaim();

    bool isHeld() const noexcept { return lockFd >= 0; }

    /** The folder claimed, whether it exists or not. */
    const juce::File& getFolder() const noexcept { return folder; }

    /** Deletes the folder with everything in it unless another run still claims it, and gives up
        the claim in every case. A folder anywhere inside that directly holds a file matching
        keepPattern (a project the user saved there) stays whole, and so do the folders that lead
        to it. Symbolic links are deleted, never followed. True when the folder is gone. */
    bool removeFolder (const juce::String& keepPattern);

private:
    void release();

    const juce::File folder;
    const juce::File lockFile;
    int lockFd = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionFolderClaim)
};

} // namespace session
