#pragma once

#include <juce_core/juce_core.h>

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

/** The session's folder: the one set by setSessionFolder, else the folder named after the
    session inside the private temporary folder, not created here.

    Raises exception::FileSystem when the private temporary folder cannot be
    made or is not safe to use.
*/
juce::File getSessionFolder();

namespace session
{

/** The session name for a start at the given local time: the framework's date-time text with seconds on a
    12-hour clock, blanks turned into "_" and colons removed (15_Dec_2026_73005pm). */
juce::String makeSessionName (juce::Time startTime);

/** Makes a new folder, owner-only, for one run's session inside the temporary folder: named after
    the session and the process, numbered on when a folder of that name is there already. Runs
    started within the same second share the session name but never a folder. Gives the folder,
    or a default File when none could be made. */
juce::File makeSessionFolder (const juce::File& temporaryFolder, const juce::String& sessionName);

} // namespace session
