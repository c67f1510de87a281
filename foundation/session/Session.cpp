#include "foundation/session/Session.h"

#include "foundation/session/PrivateTempFolder.h"

#include <juce_events/juce_events.h>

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
    JUCE_ASSERT_MESSAGE_THREAD;
    sessionName() = name.removeCharacters (":");
}

const juce::String& getSessionName()
{
    JUCE_ASSERT_MESSAGE_THREAD;
    return sessionName();
}

juce::File getSessionFolder()
{
    JUCE_ASSERT_MESSAGE_THREAD;
    return session::getPrivateTempFolder().getChildFile (sessionName());
}

namespace session
{

juce::String makeSessionName (juce::Time startTime)
{
    return startTime.toString (true, true, true, false).replaceCharacter (' ', '_').removeCharacters (":");
}

} // namespace session
