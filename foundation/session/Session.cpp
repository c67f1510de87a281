#include "foundation/session/Session.h"

#include "foundation/session/PrivateTempFolder.h"

#include <cerrno>
#include <juce_events/juce_events.h>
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

// Folders left by runs that ended without removing theirs only push the number on.
constexpr int maxFolderNumber = 1000;
} // namespace

void setSessionName (const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD;
    sessionName() = name.removeCharacters (":");
    sessionFolder() = juce::File();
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
}

juce::File getSessionFolder()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    if (sessionFolder() != juce::File())
        return sessionFolder();

    return session::getPrivateTempFolder().getChildFile (sessionName());
}

namespace session
{

juce::String makeSessionName (juce::Time startTime)
{
    return startTime.toString (true, true, true, false).replaceCharacter (' ', '_').removeCharacters (":");
}

juce::File makeSessionFolder (const juce::File& temporaryFolder, const juce::String& sessionName)
{
    const auto name = sessionName + "_" + juce::String ((int)::getpid());

    for (int number = 1; number <= maxFolderNumber; ++number)
    {
        const auto folder =
            temporaryFolder.getChildFile (number == 1 ? name : name + "_" + juce::String (number));

        // Made here or not at all: a folder that is there already belongs to another run.
        if (::mkdir (folder.getFullPathName().toRawUTF8(), S_IRWXU) == 0)
            return folder;

        if (errno != EEXIST)
            return {};
    }

    return {};
}

} // namespace session
