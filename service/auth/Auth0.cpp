/*
 * Runs the browser sign-in in two halves with state kept between them. getAuthorizeUrl() makes a
 * verifier, marks the sign-in pending and returns the address to open; exchangeCode() checks the
 * redirect against that state, posts the code with the verifier and hands the token to the store.
 * setup() must come before both, since the addresses and the client id come from it.
 * getAccessToken() reads the store and, finding no token, asks for the first half through the
 * callback or the Log In command.
 */
#include "service/auth/Auth0.h"

#include "foundation/commands/CommandIDs.h"
#include "foundation/exceptions/Exceptions.h"
#include "service/auth/Pkce.h"
#include "service/auth/TokenStore.h"
#include "service/http/HttpRequest.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace auth
{

namespace
{
const char* const callbackScheme = "kovra4stems";
const char* const authorizePath = "authorize";
const char* const tokenPath = "oauth/token/";
const char* const jsonContentType = "application/json";
constexpr int tokenRedirects = 5;

// The exchange runs on the message thread: a slow identity provider may hold
// the window (and a quit) only this long.
constexpr int tokenTimeoutMs = 5000;

namespace keys
{
const char* const audience = "audience";
const char* const scope = "scope";
const char* const responseType = "response_type";
const char* const clientId = "client_id";
const char* const codeChallenge = "code_challenge";
const char* const codeChallengeMethod = "code_challenge_method";
const char* const redirectUri = "redirect_uri";
const char* const grantType = "grant_type";
const char* const codeVerifier = "code_verifier";
const char* const code = "code";
const char* const accessToken = "access_token";
const char* const tokenType = "token_type";
const char* const error = "error";
const char* const errorDescription = "error_description";
} // namespace keys

// A reply that is not a JSON object, such as an empty body or an HTML page, gives the empty text,
// and so does a missing key; callers need to test for emptiness only.
juce::String textOf (const juce::var& reply, const char* key)
{
    return reply.isObject() ? reply.getProperty (key, {}).toString() : juce::String();
}
} // namespace

Auth0::~Auth0() = default;

void Auth0::setup (const juce::String& newDomain, const juce::String& newScope,
                   const juce::String& newAudience, const juce::String& newClientId,
                   const juce::String& newClientSecret, const juce::String& newRedirectUri)
{
    JUCE_ASSERT_MESSAGE_THREAD

    domain = newDomain;
    scope = newScope;
    audience = newAudience;
    clientId = newClientId;
    clientSecret = newClientSecret;
    redirectUri = newRedirectUri;
}

void Auth0::setLogInRequestCallback (std::function<void()> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    logInRequestCallback = std::move (callback);
}

juce::String Auth0::endpoint (const juce::String& path) const
{
    // A domain of "host" and one of "host/" both give "host/authorize".
    return domain + (domain.endsWithChar ('/') ? "" : "/") + path;
}

juce::String Auth0::getAuthorizeUrl()
{
    JUCE_ASSERT_MESSAGE_THREAD

    codeVerifier = makeCodeVerifier();
    // Only the challenge travels through the browser. The verifier stays in memory until the token
    // request, where the server hashes it and compares the result with the challenge.
    codeChallenge = makeCodeChallenge (codeVerifier);
    // With an empty verifier the sign-in does not become pending, and exchangeCode() then refuses
    // a redirect for it.
    signInPending = codeVerifier.isNotEmpty();

    // Names and values stand as held: the scope keeps its own "%20", and the
    // browser hand-over escapes everything once.
    const std::pair<const char*, juce::String> parameters[] = {
        {keys::audience, audience},           {keys::scope, scope},
        {keys::responseType, "code"},         {keys::clientId, clientId},
        {keys::codeChallenge, codeChallenge}, {keys::codeChallengeMethod, "S256"},
        {keys::redirectUri, redirectUri},
    };

    juce::StringArray pairs;

    // An empty value leaves the bare name: without an audience the query starts "audience&scope=".
    for (const auto& [name, value] : parameters)
        pairs.add (juce::String (name) + (value.isNotEmpty() ? "=" + value : juce::String()));

    return endpoint (authorizePath) + "?" + pairs.joinIntoString ("&");
}

bool Auth0::exchangeCode (const juce::String& callbackAddress)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const juce::URL address (callbackAddress);

    // This test and the two below come before the pending flag is cleared, so a stray address
    // leaves a running sign-in able to finish.
    if (address.getScheme() != callbackScheme)
        return false;

    // Only the redirect registered for this program, only for the sign-in
    // this program started, and only once: anything else that reaches the
    // program with the scheme cannot make it send a code.
    if (callbackAddress.upToFirstOccurrenceOf ("?", false, false) != redirectUri)
        throw exception::LogInFail ("The sign-in answer came to an unexpected address");

    if (! signInPending)
        throw exception::LogInFail ("No sign-in is in progress");

    // Cleared before the request goes out: the same redirect is refused a second time even if the
    // exchange fails, and the user has to start again from getAuthorizeUrl().
    signInPending = false;

    std::map<juce::String, juce::String> query;
    const auto names = address.getParameterNames();
    const auto values = address.getParameterValues();

    // A name that occurs twice keeps its last value.
    for (int i = 0; i < names.size(); ++i)
        query[names[i]] = values[i];

    juce::String error, description;

    if (query.count (keys::error) > 0)
    {
        // Even an empty "error" means the server gave no code: not a sign-in.
        error = query[keys::error].isNotEmpty() ? query[keys::error] : juce::String ("Authentication Error");
        description = query[keys::errorDescription];
    }
    else
    {
        // A redirect with neither "error" nor "code" sends an empty code, and the server's reply
        // decides the outcome.
        requestTokenFromServer (query[keys::code], error, description);
    }

    // The token request above still needed the verifier; from here on it has served its one
    // exchange.
    codeVerifier.clear();
    codeChallenge.clear();
    // Sent before the throw below, so that listeners hear of a failure too. The message is only
    // posted: they run later, when the store already holds the outcome.
    sendChangeMessage();

    // The error text only decides that the sign-in failed; the exception carries the description.
    if (error.isNotEmpty())
        throw exception::LogInFail (description);

    return true;
}

void Auth0::requestTokenFromServer (const juce::String& code, juce::String& error, juce::String& description)
{
    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty (keys::grantType, "authorization_code");
    body->setProperty (keys::clientId, clientId);
    body->setProperty (keys::codeVerifier, codeVerifier);
    body->setProperty (keys::code, code);
    // OAuth wants the same redirect address here as in the authorize request, so both read the one
    // field.
    body->setProperty (keys::redirectUri, redirectUri);
    body->setProperty (keys::audience, audience);

    // release() hands the object to the juce::var, which counts its references and deletes it.
    const auto response = http::HttpRequest (endpoint (tokenPath))
                              .withMethod ("POST")
                              .withBody (juce::JSON::toString (juce::var (body.release())), jsonContentType)
                              .withRedirects (tokenRedirects)
                              .withReplyTimeout (tokenTimeoutMs)
                              .perform();

    const auto reply = response.getBodyJson();
    error = textOf (reply, keys::error);
    description = textOf (reply, keys::errorDescription);

    // Tested before completeness, so a refusal is reported by its status even when its body was
    // cut short. A 503 without JSON gives "Authentication Error" and "Status code = 503".
    if (response.statusCode != 200)
    {
        if (error.isEmpty())
            error = "Authentication Error";

        if (description.isEmpty())
            description = "Status code = " + juce::String (response.statusCode);

        return;
    }

    // A 200 whose body broke off ends here, before anything is written to the store.
    if (! response.completed)
    {
        error = "Authentication Error";
        description = "The sign-in reply did not arrive whole: " + response.errorText;
        return;
    }

    const auto token = textOf (reply, keys::accessToken);
    // An empty token is passed on as well, which is the same call logOut() makes to forget the old
    // one.
    const bool stored = storeAccessToken (token);
    storeTokenType (textOf (reply, keys::tokenType));

    // A reply without a token, or a token that could not be kept, is no sign-in.
    if (error.isEmpty() && token.isEmpty())
    {
        error = "Authentication Error";
        description = "The sign-in reply carried no access token";
    }
    else if (error.isEmpty() && ! stored)
    {
        error = "Authentication Error";
        description = "The access token could not be stored";
    }
}

juce::String Auth0::getAccessToken()
{
    auto token = getStoredAccessToken();

    if (token.isEmpty())
        requestSignIn();

    // The caller gets the empty text even though a sign-in was asked for, and has to call again
    // once it is done.
    return token;
}

void Auth0::requestSignIn()
{
    // The sign-in writes the pending verifier and opens the browser through
    // components: it runs on the message thread alone, where the user may
    // have signed in by the time it comes.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync (
            []
            {
                // The shared object is fetched anew instead of capturing this, which may be gone
                // when the message runs. getAccessToken() then reads the store again and asks for
                // a sign-in only if there is still no token.
                juce::SharedResourcePointer<Auth0> auth;
                auth->getAccessToken();
            });
        return;
    }

    if (logInRequestCallback != nullptr)
    {
        logInRequestCallback();
        return;
    }

    juce::SharedResourcePointer<juce::ApplicationCommandManager> commands;
    // The true makes the invocation asynchronous, so getAccessToken() returns before the command
    // runs.
    commands->invoke (juce::ApplicationCommandTarget::InvocationInfo (CommandIDs::logIn), true);
}

bool Auth0::isLoggedIn() const
{
    return getStoredAccessToken().isNotEmpty();
}

void Auth0::logOut()
{
    // An empty stored token is what isLoggedIn() reads as signed out.
    storeAccessToken ({});
    sendChangeMessage();
}

} // namespace auth
