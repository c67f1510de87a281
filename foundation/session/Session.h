#pragma once

#include <juce_core/juce_core.h>

// The session: one name per run of the program, formed from the local time at
// start-up, and the session folder named after it where new projects and the
// separation engine's working files live until the user saves them elsewhere.
// Message thread only.

/** Stores the session name, with every ":" removed; the application calls it once at start-up. */
void setSessionName (const juce::String& name);

/** The name stored by setSessionName; empty before. */
const juce::String& getSessionName();

/** The session's folder inside the private temporary folder; not created here.

    Raises exception::FileSystem when the private temporary folder cannot be
    made or is not safe to use.
*/
juce::File getSessionFolder();

namespace session
{

/** The session name for a start at the given local time: the framework's date-time text with seconds on a
    12-hour clock, blanks turned into "_" and colons removed (15_Dec_2026_73005pm). */
juce::String makeSessionName (juce::Time startTime);

} // namespace session
