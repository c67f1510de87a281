#pragma once

#include <functional>
#include <juce_events/juce_events.h>

namespace auth
{

/** The browser sign-in: OAuth 2 authorization code with PKCE (S256).

    One per process, shared through juce::SharedResourcePointer<auth::Auth0>.
    getAuthorizeUrl() starts a sign-in; the redirect address that the browser
    hands back (through a second program instance) goes to exchangeCode(),
    which trades the code for an access token and keeps it in the token
    store. A change message follows every sign-in, failed sign-in and
    sign-out; listeners read the new state with isLoggedIn().

    The fields are written on the message thread only; getAccessToken() and
    isLoggedIn() may be called from any thread, and a sign-in that
    getAccessToken() asks for off the message thread is posted to it.
*/
class Auth0 : public juce::ChangeBroadcaster
{
public:
    Auth0() = default;
    ~Auth0() override;

    void setup (const juce::String& domain, const juce::String& scope, const juce::String& audience,
                const juce::String& clientId, const juce::String& clientSecret,
                const juce::String& redirectUri);

    /** Called by getAccessToken() when no token is stored, in place of the Log In command. */
    void setLogInRequestCallback (std::function<void()> callback);

    /** A fresh verifier and challenge, replacing any earlier sign-in, and the authorize address. */
    juce::String getAuthorizeUrl();

    /** Completes the pending sign-in with the redirect address: true when a token was stored.
        Returns false, doing nothing, for an address of another scheme; throws exception::LogInFail
        when the sign-in failed. Blocks until the token endpoint has answered (or its time-outs passed). */
    bool exchangeCode (const juce::String& callbackAddress);

    /** The stored unexpired token, read once; when there is none, asks for a sign-in (on the
        message thread, later when called from another thread) and returns the empty text. */
    juce::String getAccessToken();

    bool isLoggedIn() const;

    /** Forgets the stored token and tells the listeners. */
    void logOut();

    /** True from getAuthorizeUrl() until a redirect address for it has been handled. */
    bool isSignInPending() const noexcept { return signInPending; }

private:
    juce::String domain, scope, audience, clientId;
    juce::String clientSecret; // kept for the record; the verifier alone proves the client
    juce::String redirectUri;
    juce::String codeVerifier, codeChallenge;
    bool signInPending = false;
    std::function<void()> logInRequestCallback;

    juce::String endpoint (const juce::String& path) const;
    void requestSignIn();
    void requestTokenFromServer (const juce::String& code, juce::String& error, juce::String& description);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Auth0)
};

} // namespace auth
