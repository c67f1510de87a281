#pragma once

#include "foundation/commands/CommandManagerTarget.h"
#include "foundation/exceptions/Exceptions.h"
#include "service/auth/Auth0.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace auth
{

/** The Log In and Log Out commands, and the end of a browser sign-in.

    Owned by the main component for its life; sets the shared sign-in up with
    the build's values and opens the sign-in page in the default browser when
    the user or the separation engine asks for it. The outcome of a sign-in
    goes to the listeners, which show it to the user. Message thread only.
*/
class Auth0Logger final : public juce::Component, public command_manager::CommandManagerTarget
{
public:
    /** Shows the outcome of handleCallbackUrl(); all texts are already translated. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** The sign-in succeeded: a message box with this title, message and detail. */
        virtual void logInSucceeded (const juce::String& title, const juce::String& message,
                                     const juce::String& detail) = 0;

        /** The sign-in failed: the message for the user; the failure's own text is for the error log. */
        virtual void logInFailed (const exception::LogInFail& failure, const juce::String& message) = 0;
    };

    Auth0Logger();
    ~Auth0Logger() override;

    /** Opens the sign-in page of a fresh sign-in in the default browser. */
    void logIn();

    void logOut();

    bool isLoggedIn() const;

    /** Completes a sign-in with the redirect address handed over by a second instance (message thread). */
    void handleCallbackUrl (const juce::String& address);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    Auth0& getAuth() noexcept { return *auth; }

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

private:
    juce::SharedResourcePointer<Auth0> auth;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Auth0Logger)
};

} // namespace auth
