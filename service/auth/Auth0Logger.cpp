/*
 * Links the shared sign-in to the user. The Log In command and the engine's requests both end in
 * logIn(), which opens the page and returns at once; the answer arrives later through
 * handleCallbackUrl() and becomes a call to the listeners. What has to be remembered in between
 * sits in the shared Auth0 object, which the constructor must have set up before the first
 * sign-in.
 */
#include "service/auth/Auth0Logger.h"

#include "BuildConfig.h"
#include "foundation/analytics/Analytics.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/platform/Launcher.h"

namespace auth
{

namespace
{
const char* const signInScope = "qmz:user%20audiofile:owner";
// exchangeCode() compares the part of the answer before "?" with this text exactly.
const char* const redirectAddress = "kovra4stems://auth/callback";
} // namespace

Auth0Logger::Auth0Logger()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auth->setup (build_config::authDomain, signInScope, build_config::authAudience,
                 build_config::authClientId, build_config::authClientSecret, redirectAddress);

    // The engine may ask for a sign-in after this logger has gone.
    auth->setLogInRequestCallback (
        [safeThis = juce::Component::SafePointer<Auth0Logger> (this)]
        {
            if (safeThis != nullptr)
                safeThis->logIn();
        });

    registerTarget (*this);
}

Auth0Logger::~Auth0Logger()
{
    // The callback stays set in Auth0, but its SafePointer turns null, so a later request for a
    // sign-in does nothing.
    unregisterTarget();
}

void Auth0Logger::logIn()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const juce::URL address (auth->getAuthorizeUrl());
    // Parsing the address turned the scope's "%20" into a space, and toString (true) escapes it
    // again; escaping the raw text would have given "%2520".
    platform::Launcher::get().open (address.toString (true));
}

void Auth0Logger::logOut()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auth->logOut();
}

bool Auth0Logger::isLoggedIn() const
{
    return auth->isLoggedIn();
}

void Auth0Logger::handleCallbackUrl (const juce::String& address)
{
    JUCE_ASSERT_MESSAGE_THREAD

    try
    {
        // False means an address of another scheme, which is no sign-in answer, so the listeners
        // hear nothing.
        if (! auth->exchangeCode (address))
            return;
    }
    catch (const exception::LogInFail& failure)
    {
        const auto message = juce::translate ("Log In failed. If this continues, please contact support");
        listeners.call ([&] (Listener& l) { l.logInFailed (failure, message); });
        return;
    }

    const auto title = juce::translate ("Log In");
    const auto message = juce::translate ("Login successful");
    const auto detail = juce::translate ("You can now close the login page");
    listeners.call ([&] (Listener& l) { l.logInSucceeded (title, message, detail); });
}

void Auth0Logger::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (CommandIDs::logIn);
    commands.add (CommandIDs::logOut);
}

void Auth0Logger::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (id == CommandIDs::logIn || id == CommandIDs::logOut)
        command_manager::fillCommandInfo (id, info);
}

bool Auth0Logger::perform (const InvocationInfo& info)
{
    if (info.commandID == CommandIDs::logIn)
    {
        logIn();
        // Logged here and not in logIn(), so sign-ins that the engine asks for do not count as use
        // of the menu.
        analytics::logEvent (analytics_events::menuLogin);
        return true;
    }

    if (info.commandID == CommandIDs::logOut)
    {
        auth->logOut();
        analytics::logEvent (analytics_events::menuLogout);
        return true;
    }

    return false;
}

} // namespace auth
