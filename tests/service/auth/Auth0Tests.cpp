#include "foundation/exceptions/Exceptions.h"
#include "foundation/settings/SettingsKeys.h"
#include "service/auth/Auth0.h"
#include "service/auth/Pkce.h"
#include "service/auth/TokenStore.h"
#include "standin/StandIn.h"
#include "support/ClosedPort.h"
#include "support/TestEnvironment.h"
#include "support/service/auth/AuthTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using auth_test::makeTokenExpiringIn;
using test_support::StandIn;

namespace
{
const juce::String clientSecret = "S3cr4vA7sd9dI0cv0cY6br8eK0hq8rC9yp2eB5px7bZ5mv4mI5er8pR4pe8sUUOF";
const juce::String redirect = "kovra4stems://auth/callback";

// ChangeBroadcaster delivers its callbacks on the message thread, the one that pumps messages in
// these tests, so a plain int is enough. Several changes before a delivery may be merged into one
// callback.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class Auth0Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here makes gtest skip the test body but still run TearDown, where
        // removing a listener that was not added does nothing.
        ASSERT_TRUE (standIn.isRunning()) << standIn.getStartError();
        setUpFor (standIn.getBaseUrl());
        auth->addChangeListener (&changes);
    }

    // The shared Auth0 object may outlive this fixture, so the counter has to be unregistered
    // before it is destroyed.
    void TearDown() override { auth->removeChangeListener (&changes); }

    void setUpFor (const juce::String& domain)
    {
        // The domain is a full base address with its scheme. The scope already holds its space as
        // %20, and the address test expects it unchanged, not encoded a second time.
        auth->setup (domain, "qmz:user%20audiofile:owner", "https://api.example/",
                     "ClientId0123456789ClientId012345", clientSecret, redirect);
    }

    juce::StringPairArray authorizeParameters()
    {
        // Each call asks for a new address and so starts a new sign-in; a challenge read from the
        // result belongs to that call alone.
        const juce::URL url (auth->getAuthorizeUrl());
        juce::StringPairArray parameters;
        for (int i = 0; i < url.getParameterNames().size(); ++i)
            parameters.set (url.getParameterNames()[i], url.getParameterValues()[i]);
        return parameters;
    }

    void replyWith (const juce::String& reply) { standIn.setReply ("POST", "/oauth/token/", reply); }

    // The whole request log as one text, so a single search covers paths, headers and bodies.
    juce::String logText() const { return juce::JSON::toString (juce::var (standIn.getRequests())); }

    // Declared before auth, so the settings are held before the Auth0 object is fetched and are
    // released after it.
    auth_test::ScopedSettings settings;
    StandIn standIn;
    juce::SharedResourcePointer<auth::Auth0> auth;
    ChangeCounter changes;
};
} // namespace

TEST_F (Auth0Test, AuthorizeAddressCarriesTheSevenParametersInOrder)
{
    const auto address = auth->getAuthorizeUrl();
    // The query is compared as raw text, because parsing it would hide both the order and the
    // encoding of the parameters.
    const auto query = address.fromFirstOccurrenceOf ("?", false, false);
    // Counting from zero, index 4 is code_challenge, after audience, scope, response_type and
    // client_id.
    const auto challenge = juce::URL (address).getParameterValues()[4];

    EXPECT_EQ (address.upToFirstOccurrenceOf ("?", false, false), standIn.getBaseUrl() + "/authorize");
    EXPECT_EQ (query, "audience=https://api.example/&scope=qmz:user%20audiofile:owner&response_type=code"
                      "&client_id=ClientId0123456789ClientId012345&code_challenge=" +
                          challenge + "&code_challenge_method=S256&redirect_uri=kovra4stems://auth/callback");
    // A SHA-256 digest has 32 bytes, which make 44 Base64 characters with one padding sign;
    // without the padding 43 remain.
    EXPECT_EQ (challenge.length(), 43);
    EXPECT_FALSE (address.contains (clientSecret));
    EXPECT_TRUE (auth->isSignInPending());

    EXPECT_NE (authorizeParameters()["code_challenge"], authorizeParameters()["code_challenge"]);
}

TEST_F (Auth0Test, ExchangeSendsOneJsonPostWithTheVerifierAndNeverTheSecret)
{
    const auto token = makeTokenExpiringIn (3600);
    replyWith ("{\"status\": 200, \"json\": {\"access_token\": \"" + token +
               "\", \"token_type\": \"Bearer\"}}");

    // Read before the exchange, since this call also makes the verifier that the exchange will
    // send.
    const auto challenge = authorizeParameters()["code_challenge"];
    // The answer carries a parameter the exchange does not need and two codes. The last code
    // counts, after percent-decoding: "the%20code" is sent as "the code".
    EXPECT_TRUE (auth->exchangeCode (redirect + "?state=1&code=first&code=the%20code"));

    const auto requests = standIn.getRequests();
    ASSERT_EQ (requests.size(), 1);
    const auto request = requests[0];
    EXPECT_EQ (request["method"].toString(), "POST");
    EXPECT_EQ (request["path"].toString(), "/oauth/token/");
    EXPECT_EQ (request["headers"]["content-type"].toString(), "application/json");

    const auto body = juce::JSON::parse (request["body"].toString());
    ASSERT_TRUE (body.isObject());
    const auto& members = body.getDynamicObject()->getProperties();
    const char* order[] = {"grant_type", "client_id", "code_verifier", "code", "redirect_uri", "audience"};
    ASSERT_EQ (members.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (members.getName (i).toString(), order[i]);

    EXPECT_EQ (body["grant_type"].toString(), "authorization_code");
    EXPECT_EQ (body["code"].toString(), "the code");
    EXPECT_EQ (body["redirect_uri"].toString(), redirect);
    // Hashing the verifier that was sent must give the challenge from the address; the token
    // endpoint makes the same comparison in PKCE.
    EXPECT_EQ (auth::makeCodeChallenge (body["code_verifier"].toString()), challenge);
    EXPECT_TRUE (request["body"].toString().contains ("\r\n  \"grant_type\": "));

    EXPECT_FALSE (logText().contains (clientSecret));
    EXPECT_FALSE (logText().containsIgnoreCase ("client_secret"));

    EXPECT_TRUE (auth->isLoggedIn());
    EXPECT_EQ (auth->getAccessToken(), token);
    EXPECT_EQ (settings.user().getValue (settings_keys::lastTokenType.toString()), "Bearer");
    EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return changes.count == 1; }));
    // The count has already reached 1; pumping a little longer lets a surplus second message show
    // itself.
    test_support::pumpMessagesFor (20);
    EXPECT_EQ (changes.count, 1);
}

TEST_F (Auth0Test, ServerFailuresRaiseLogInFailAndKeepTheEarlierToken)
{
    const auto earlier = makeTokenExpiringIn (3600);
    ASSERT_TRUE (auth::storeAccessToken (earlier));

    // Its reply offers a token, so an exchange that ignored the bad certificate would succeed here
    // and be noticed.
    StandIn untrusted (StandIn::Certificate::untrusted);
    ASSERT_TRUE (untrusted.isRunning());
    untrusted.setReply ("POST", "/oauth/token/", R"({"status": 200, "json": {"access_token": "stolen"}})");

    struct Case
    {
        const char* reply;
        const char* message;
        juce::String domain;
    };

    const test_support::ClosedPort closed;
    const auto closedPort = closed.getAddress();
    // A description in the JSON error becomes the message; otherwise the status does, with 0 when
    // no HTTP answer came. The reply without a token stands last because it signs the user out,
    // which would spoil the token check of any case after it.
    const Case cases[] = {
        {R"({"status": 400, "json": {"error": "invalid_grant", "error_description": "Invalid authorization code"}})",
         "Invalid authorization code", standIn.getBaseUrl()},
        {R"({"status": 500, "body": ""})", "Status code = 500", standIn.getBaseUrl()},
        {R"({"status": 403, "body": "<html>denied</html>"})", "Status code = 403", standIn.getBaseUrl()},
        {nullptr, "Status code = 0", closedPort},
        {nullptr, "Status code = 0", untrusted.getBaseUrl()},
        {R"({"status": 200, "json": {"token_type": "Bearer"}})", "The sign-in reply carried no access token",
         standIn.getBaseUrl()},
    };

    for (const auto& c : cases)
    {
        setUpFor (c.domain);

        if (c.reply != nullptr)
            replyWith (c.reply);

        // Without a pending sign-in exchangeCode would fail for that reason, so each case opens
        // its own.
        auth->getAuthorizeUrl();

        try
        {
            auth->exchangeCode (redirect + "?code=abc");
            ADD_FAILURE() << "no failure for " << c.message;
        }
        catch (const exception::LogInFail& failure)
        {
            EXPECT_STREQ (failure.what(), c.message);
        }

        if (juce::String (c.message).startsWith ("Status"))
        {
            EXPECT_EQ (auth::getStoredAccessToken(), earlier) << c.message;
        }
    }

    // The refused certificate ended the exchange before any request was made.
    EXPECT_TRUE (untrusted.getRequests().isEmpty());

    // A 200 reply without a token leaves the user signed out, and says so.
    EXPECT_FALSE (auth->isLoggedIn());
    EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return changes.count >= 1; }));
}

TEST_F (Auth0Test, OnlyThePendingRedirectIsAcceptedAndOnlyOnce)
{
    replyWith ("{\"status\": 200, \"json\": {\"access_token\": \"" + makeTokenExpiringIn (3600) + "\"}}");

    // Turns the outcome into text. "returned" stands for both true and false, so it only tells
    // that nothing was thrown.
    auto failureOf = [this] (const juce::String& address) -> juce::String
    {
        try
        {
            auth->exchangeCode (address);
        }
        catch (const exception::LogInFail& failure)
        {
            return "failed: " + failure.getMessage();
        }
        return "returned";
    };

    EXPECT_EQ (failureOf (redirect + "?code=abc"), "failed: No sign-in is in progress");

    auth->getAuthorizeUrl();
    // Another scheme, even the same one in capitals, is turned down with false. The right scheme
    // with a wrong path throws instead, and neither ends the pending sign-in.
    EXPECT_FALSE (auth->exchangeCode ("KOVRA4STEMS://auth/callback?code=abc"));
    EXPECT_FALSE (auth->exchangeCode ("https://auth/callback?code=abc"));
    EXPECT_EQ (failureOf ("kovra4stems://auth/other?code=abc"),
               "failed: The sign-in answer came to an unexpected address");
    EXPECT_TRUE (auth->isSignInPending());

    // An error answer at the right address does end the sign-in, without any request to the token
    // endpoint.
    EXPECT_EQ (failureOf (redirect + "?error=access_denied&error_description=User%20said%20no"),
               "failed: User said no");
    EXPECT_FALSE (auth->isSignInPending());
    EXPECT_TRUE (standIn.getRequests().isEmpty());

    auth->getAuthorizeUrl();
    EXPECT_EQ (failureOf (redirect + "?code=abc"), "returned");
    EXPECT_EQ (failureOf (redirect + "?code=abc"), "failed: No sign-in is in progress");
    EXPECT_EQ (standIn.getRequests().size(), 1);
}

TEST_F (Auth0Test, AccessTokenRequestStartsASignInOnlyWhenNoneIsStored)
{
    int requests = 0;
    auth->setLogInRequestCallback ([&] { ++requests; });

    // On the message thread the callback runs within the call itself, so the count is right
    // without pumping. Each call without a token asks again.
    EXPECT_EQ (auth->getAccessToken(), "");
    EXPECT_EQ (auth->getAccessToken(), "");
    EXPECT_EQ (requests, 2);

    const auto token = makeTokenExpiringIn (60);
    ASSERT_TRUE (auth::storeAccessToken (token));
    EXPECT_EQ (auth->getAccessToken(), token);
    EXPECT_EQ (requests, 2);

    auth->logOut();
    EXPECT_FALSE (auth->isLoggedIn());
    EXPECT_EQ (auth->getAccessToken(), "");
    EXPECT_EQ (requests, 3);
    EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return changes.count == 1; }));
}

TEST_F (Auth0Test, ASignInAskedForOffTheMessageThreadOpensOnIt)
{
    std::atomic<int> onMessageThread{0}, elsewhere{0};
    auth->setLogInRequestCallback (
        [&] { ++(juce::MessageManager::existsAndIsCurrentThread() ? onMessageThread : elsewhere); });

    // The join blocks the message thread, so the worker must get its empty answer without waiting
    // for the callback, which can only run once messages are pumped.
    auto askFromAWorker = [this]
    {
        juce::String answer = "unset";
        std::thread worker ([&] { answer = auth->getAccessToken(); });
        worker.join();
        return answer;
    };

    EXPECT_EQ (askFromAWorker(), "");
    EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return onMessageThread.load() == 1; }));
    EXPECT_EQ (elsewhere.load(), 0);

    // A user who signed in before the request reached the message thread is not asked again.
    EXPECT_EQ (askFromAWorker(), "");
    // Nothing has pumped since the worker asked, so its request is still queued when this token is
    // stored.
    ASSERT_TRUE (auth::storeAccessToken (makeTokenExpiringIn (3600)));
    test_support::pumpMessagesFor (100);
    EXPECT_EQ (onMessageThread.load(), 1);
    EXPECT_EQ (elsewhere.load(), 0);
}

TEST_F (Auth0Test, ASilentIdentityProviderEndsTheExchangeInSeconds)
{
    // The late reply is a valid one: an exchange that waited the 15 seconds would return normally
    // and reach ADD_FAILURE.
    replyWith ("{\"status\": 200, \"delay_ms\": 15000, \"json\": {\"access_token\": \"" +
               makeTokenExpiringIn (3600) + "\"}}");
    auth->getAuthorizeUrl();

    try
    {
        auth->exchangeCode (redirect + "?code=abc");
        ADD_FAILURE() << "the exchange waited for the late reply";
    }
    catch (const exception::LogInFail& failure)
    {
        EXPECT_STREQ (failure.what(), "Status code = 0");
    }

    EXPECT_FALSE (auth->isLoggedIn());
    // A timed-out exchange uses up the sign-in too, so the user has to begin a new one.
    EXPECT_FALSE (auth->isSignInPending());
}
