#pragma once

#include <juce_core/juce_core.h>

namespace session
{

/** The user's own working folder under the system's temporary folder: "$TMPDIR/kovra-zader-<uid>"
    ("/tmp" when TMPDIR is unset or not an absolute path).

    Created with mode 0700 on first use. A folder of that name that belongs to
    another user, is reachable by others, or is not a plain folder (a symbolic
    link, a file) is refused with exception::FileSystem (code 3): another user
    could otherwise read or plant the session's audio files.
*/
juce::File getPrivateTempFolder();

} // namespace session
