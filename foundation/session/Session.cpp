#include "foundation/session/Session.h"

#include "foundation/session/PrivateTempFolder.h"

namespace
{
juce::String& sessionName()
{
    static juce::String name;
    return name;
}
} // namespace

void setSessionName (const juce::String& name)
{
    sessionName() = name.removeCharacters (":");
}

const juce::String& getSessionName()
{
    return sessionName();
}

juce::File getSessionFolder()
{
    return session::getPrivateTempFolder().getChildFile (sessionName());
}

namespace session
{

juce::String makeSessionName (juce::Time startTime)
{
    return startTime.toString (true, true, true, false).replaceCharacter (' ', '_').removeCharacters (":");
}

} // namespace session
