#pragma once

#include "foundation/exceptions/FileSystem.h"

#include "foundation/session/SessionFolderClaim.h"

#include <juce_core/juce_core.h>
#include <memory>

// The session: one name per run of the program, formed from the local time at
// start-up, and the session folder named after it where new projects and the
// separation engine's working files live until the user saves them elsewhere.
// Message thread only.

/** Stores the session name, with every ":" removed, and forgets the folder of an earlier one; the
    application calls it once at start-up. */
void setSessionName (const juce::String& name);

/** The name stored by setSessionName; empty before. */
const juce::String& getSessionName();

/** Makes this run's session folder the given one (made by session::makeSessionFolder). */
void setSessionFolder (const juce::File& folder);

/** Tells that this run has no session folder of its own, and why: from then on getSessionFolder()
    raises that instead of naming a folder that other runs could share. A later setSessionFolder or
    setSessionName forgets it. */
void setSessionFolderUnavailable (const exception::FileSystem& reason);

/** The session's folder: the one set by setSessionFolder, else the folder named after the
    session inside the private temporary folder, not created here.

    Raises exception::FileSystem when the private temporary folder cannot be
    made or is not safe to use, and when the run was told it has no folder of its own.
*/
juce::File getSessionFolder();

namespace session
{

/** The session name for a start at the given local time: the framework's date-time text with seconds on a
    12-hour clock, blanks turned into "_" and colons removed (15_Dec_2026_73005pm). */
juce::String makeSessionName (juce::Time startTime);

/** Makes a new folder, owner-only, for one run's session inside the temporary folder: named after
    the session and the process, numbered on when a folder of that name is there already. Runs
    started within the same second share the session name but never a folder. The folder is claimed
    before it is made, so no other run ever finds it unclaimed. Gives the claim on the folder made,
    or null when none could be made or claimed. */
std::unique_ptr<SessionFolderClaim> makeSessionFolder (const juce::File& temporaryFolder,
                                                       const juce::String& sessionName);

/** The process that made a session folder of that name (session name, "_", process id, and maybe "_"
    and a number), or 0 for a name that no run of the program makes. */
int getSessionFolderProcess (const juce::String& folderName);

/** Removes the session folders in the temporary folder whose runs have ended (crashed or killed: a run
    that ends normally removes its own), with their lock files. Only folders named as a run names them,
    whose process is gone and whose lock no run holds, are touched; links are removed, never followed,
    and a folder holding a file matching keepPattern stays (see SessionFolderClaim::removeFolder).
    Gives the number of folders removed. Message thread only. */
int removeEndedSessionFolders (const juce::File& temporaryFolder, const juce::String& keepPattern);

} // namespace session
