#include "foundation/session/Session.h"

#include "foundation/exceptions/FileSystem.h"
#include "foundation/session/PrivateTempFolder.h"
#include "foundation/session/SessionFolderClaim.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <juce_events/juce_events.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String& sessionName()
{
    static juce::String name;
    return name;
}

juce::File& sessionFolder()
{
    static juce::File folder;
    return folder;
}

/** Why this run has no session folder of its own; nothing while nothing says so. */
std::optional<exception::FileSystem>& unavailableReason()
{
    static std::optional<exception::FileSystem> reason;
    return reason;
}

const char* const lockPrefix = ".";
const char* const lockSuffix = ".lock";

// Folders left by runs that ended without removing theirs only push the number on.
constexpr int maxFolderNumber = 1000;
} // namespace

void setSessionName (const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD;
    sessionName() = name.removeCharacters (":");
    sessionFolder() = juce::File();
    unavailableReason().reset();
}

const juce::String& getSessionName()
{
    JUCE_ASSERT_MESSAGE_THREAD;
    return sessionName();
}

void setSessionFolder (const juce::File& folder)
{
    JUCE_ASSERT_MESSAGE_THREAD;
    sessionFolder() = folder;
    unavailableReason().reset();
}

void setSessionFolderUnavailable (const exception::FileSystem& reason)
{
    JUCE_ASSERT_MESSAGE_THREAD;
    sessionFolder() = juce::File();
    unavailableReason() = reason;
}

juce::File getSessionFolder()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    if (sessionFolder() != juce::File())
        return sessionFolder();

    // A folder of the session's bare name could be another run's: none is better.
    if (unavailableReason().has_value())
        throw *unavailableReason();

    return session::getPrivateTempFolder().getChildFile (sessionName());
}

namespace session
{

juce::String makeSessionName (juce::Time startTime)
{
    return startTime.toString (true, true, true, false).replaceCharacter (' ', '_').removeCharacters (":");
}

std::unique_ptr<SessionFolderClaim> makeSessionFolder (const juce::File& temporaryFolder,
                                                       const juce::String& sessionName)
{
    const auto name = sessionName + "_" + juce::String ((int)::getpid());

    for (int number = 1; number <= maxFolderNumber; ++number)
    {
        // Locked before the folder exists: a run that cannot see this process (one in another
        // process-id namespace sharing the temporary folder) finds the lock held and leaves it alone.
        auto claim = std::make_unique<SessionFolderClaim> (
            temporaryFolder, number == 1 ? name : name + "_" + juce::String (number));

        if (! claim->isHeld())
            return nullptr;

        // Made here or not at all: a folder that is there already belongs to another run.
        if (::mkdir (claim->getFolder().getFullPathName().toRawUTF8(), S_IRWXU) == 0)
            return claim;

        if (errno != EEXIST)
            return nullptr;
    }

    return nullptr;
}

int getSessionFolderProcess (const juce::String& folderName)
{
    // The session name is four fields ("15_Dec_2026_73005pm"), then the process and maybe a number.
    const auto fields = juce::StringArray::fromTokens (folderName, "_", {});
    const auto isNumber = [] (const juce::String& text)
    { return text.isNotEmpty() && text.containsOnly ("0123456789"); };

    if ((fields.size() != 5 && fields.size() != 6) || ! isNumber (fields[0]) || ! isNumber (fields[2]) ||
        ! (fields[3].endsWith ("am") || fields[3].endsWith ("pm")) ||
        ! isNumber (fields[3].dropLastCharacters (2)) || ! isNumber (fields[4]) ||
        (fields.size() == 6 && ! isNumber (fields[5])))
        return 0;

    return fields[4].getIntValue();
}

int removeEndedSessionFolders (const juce::File& temporaryFolder, const juce::String& keepPattern)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // A folder, or the lock file a run left without its folder.
    std::set<juce::String> names;

    for (const auto& entry : temporaryFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                             juce::File::FollowSymlinks::no))
    {
        auto name = entry.getFileName();

        if (name.startsWith (lockPrefix) && name.endsWith (lockSuffix))
            name = name.substring (1).dropLastCharacters ((int)std::strlen (lockSuffix));

        names.insert (name);
    }

    auto removed = 0;

    for (const auto& name : names)
    {
        const auto process = getSessionFolderProcess (name);

        // A run whose process still exists may still use its folder, or be about to lock it.
        if (process <= 0 || process == (int)::getpid() || ::kill (process, 0) == 0 || errno != ESRCH)
            continue;

        // The claim's removal happens only when no other run holds the lock.
        SessionFolderClaim claim (temporaryFolder, name);

        if (claim.removeFolder (keepPattern))
            ++removed;
    }

    return removed;
}

} // namespace session
