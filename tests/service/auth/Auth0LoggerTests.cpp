#include "BuildConfig.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/platform/Launcher.h"
#include "foundation/settings/SettingsKeys.h"
#include "service/auth/Auth0Logger.h"
#include "standin/StandIn.h"
#include "support/TestEnvironment.h"
#include "support/service/auth/AuthTestSupport.h"

#include <gtest/gtest.h>
#include <juce_analytics/juce_analytics.h>

using auth_test::makeTokenExpiringIn;

namespace
{
// Reports success without opening anything. The list is held by reference, so it has to outlive
// the launcher.
struct RecordingLauncher : platform::Launcher
{
    explicit RecordingLauncher (juce::StringArray& log) : opened (log) {}
    bool open (const juce::String& address) override
    {
        opened.add (address);
        return true;
    }
    juce::StringArray& opened;
};

// Joins kind, title and texts with bars, so one comparison of the list covers the wording, the
// number and the order of the outcomes.
struct Outcomes : auth::Auth0Logger::Listener
{
    void logInSucceeded (const juce::String& title, const juce::String& message,
                         const juce::String& detail) override
    {
        shown.add ("success|" + title + "|" + message + "|" + detail);
    }

    void logInFailed (const exception::LogInFail& failure, const juce::String& message) override
    {
        shown.add ("failure|" + message + "|" + failure.getMessage());
    }

    juce::StringArray shown;
};

// Notes an event as name and type number, such as menu_login:0.
struct RecordedEvents final : juce::AnalyticsDestination
{
    explicit RecordedEvents (juce::StringArray& log) : names (log) {}
    void logEvent (const AnalyticsEvent& e) override
    {
        names.add (e.name + ":" + juce::String (e.eventType));
    }
    juce::StringArray& names;
};

class Auth0LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::Launcher::set (std::make_unique<RecordingLauncher> (opened));
        logger = std::make_unique<auth::Auth0Logger>();
        logger->addListener (&outcomes);
    }

    void TearDown() override
    {
        // The logger goes first, while the launcher it may call is still there. The launcher then
        // goes before the fixture's members, because it refers to opened.
        logger.reset();
        platform::Launcher::set (nullptr);
    }

    /** Points the shared sign-in at the stand-in, keeping the logger's other values. */
    void useStandIn()
    {
        ASSERT_TRUE (standIn.isRunning()) << standIn.getStartError();
        logger->getAuth().setup (standIn.getBaseUrl(), "qmz:user%20audiofile:owner", "aud", "client",
                                 "secret", "kovra4stems://auth/callback");
    }

    // The false asks for a direct call, so the command's effects can be checked as soon as this
    // returns.
    bool invoke (CommandIDs id) { return commands->invokeDirectly (id, false); }

    auth_test::ScopedSettings settings;
    // Keeps the shared command manager alive, so the logger and invoke work on the same one.
    juce::SharedResourcePointer<juce::ApplicationCommandManager> commands;
    juce::StringArray opened;
    // Declared before the logger, which is given a pointer to it as a listener.
    Outcomes outcomes;
    test_support::StandIn standIn;
    std::unique_ptr<auth::Auth0Logger> logger;
};
} // namespace

TEST_F (Auth0LoggerTest, LogInCommandOpensExactlyOneAuthorizeAddressEscapedOnce)
{
    EXPECT_TRUE (invoke (CommandIDs::logIn));
    // Asserted and not just expected, because the lines below read the first element.
    ASSERT_EQ (opened.size(), 1);

    const auto& address = opened[0];
    EXPECT_TRUE (address.startsWith (juce::String (build_config::authDomain) + "/authorize?audience="));
    // Each part is to be escaped once: the space appears as %20, while a second pass would turn it
    // into %2520.
    EXPECT_TRUE (address.contains ("&scope=qmz%3Auser%20audiofile%3Aowner&response_type=code&client_id="));
    EXPECT_TRUE (
        address.contains ("&code_challenge_method=S256&redirect_uri=kovra4stems%3A%2F%2Fauth%2Fcallback"));
    EXPECT_FALSE (address.contains (build_config::authClientSecret));
    // The sign-in stays pending until a redirect arrives or another sign-in replaces it.
    EXPECT_TRUE (logger->getAuth().isSignInPending());
}

TEST_F (Auth0LoggerTest, CommandsAreHiddenFileCommandsOfTheLogger)
{
    juce::Array<juce::CommandID> ids;
    logger->getAllCommands (ids);
    // The order of the two commands is compared as well.
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({CommandIDs::logIn, CommandIDs::logOut}));

    const std::pair<CommandIDs, const char*> texts[] = {{CommandIDs::logIn, "Log In"},
                                                        {CommandIDs::logOut, "Log Out"}};

    for (const auto& [id, text] : texts)
    {
        juce::ApplicationCommandInfo info (id);
        logger->getCommandInfo (id, info);
        EXPECT_EQ (info.shortName, text);
        EXPECT_EQ (info.description, text);
        EXPECT_EQ (info.categoryName, "File");
        // An exact comparison of the flags, so the commands must not be marked as disabled or
        // ticked either.
        EXPECT_EQ (info.flags, juce::ApplicationCommandInfo::hiddenFromKeyEditor);
        EXPECT_TRUE (info.defaultKeypresses.isEmpty());
    }

    juce::ApplicationCommandTarget::InvocationInfo other (CommandIDs::zoomIn);
    EXPECT_FALSE (logger->perform (other));
}

TEST_F (Auth0LoggerTest, SignInShowsSuccessOnlyWithAStoredTokenThatIsNotReadableOnDisk)
{
    useStandIn();
    const auto token = makeTokenExpiringIn (3600);
    standIn.setReply ("POST", "/oauth/token/",
                      "{\"status\": 200, \"json\": {\"access_token\": \"" + token +
                          "\", \"token_type\": \"Bearer\"}}");

    // Has to come before the redirect: without a pending sign-in the callback is refused, as the
    // second use of the address further down shows.
    logger->logIn();
    logger->handleCallbackUrl ("kovra4stems://auth/callback?code=abc");

    EXPECT_EQ (outcomes.shown,
               juce::StringArray ("success|Log In|Login successful|You can now close the login page"));
    EXPECT_TRUE (logger->isLoggedIn());

    // Writes the settings out now, so the file read next holds what the sign-in has stored.
    ASSERT_TRUE (settings.user().saveIfNeeded());
    const auto onDisk = settings.user().getFile().loadFileAsString();
    EXPECT_FALSE (onDisk.contains (token));
    // Looks for 16 characters from behind the first dot too, which finds a token stored in pieces
    // where the search for the whole text would not.
    EXPECT_FALSE (onDisk.contains (token.fromFirstOccurrenceOf (".", false, false).substring (0, 16)));

    // Another scheme is ignored without a word; a stale redirect fails.
    logger->handleCallbackUrl ("https://example.com/?code=abc");
    // The first redirect used up the pending sign-in, so the same address now fails. The list
    // grows by one entry for the two calls, which shows that the other scheme added none.
    logger->handleCallbackUrl ("kovra4stems://auth/callback?code=abc");
    ASSERT_EQ (outcomes.shown.size(), 2);
    EXPECT_EQ (outcomes.shown[1], "failure|Log In failed. If this continues, please contact support|"
                                  "No sign-in is in progress");

    juce::StringArray events;
    // Analytics takes ownership of the destination, which refers to the local list. It is added
    // only now, so the sign-in above is not among the events, and it is cleared before the list
    // goes out of scope.
    juce::Analytics::getInstance()->addDestination (new RecordedEvents (events));
    EXPECT_TRUE (invoke (CommandIDs::logOut));
    EXPECT_TRUE (invoke (CommandIDs::logIn));
    juce::Analytics::getInstance()->getDestinations().clear();

    EXPECT_EQ (events, juce::StringArray ("menu_logout:0", "menu_login:0"));
    // Logging in again has merely opened the page, so without a redirect there is still no token.
    EXPECT_FALSE (logger->isLoggedIn());
    // The token type stays in the settings after the log-out.
    EXPECT_EQ (settings.user().getValue (settings_keys::lastTokenType.toString()), "Bearer");
    // One request, for the first code: the ignored address, the stale redirect and the two
    // commands sent none.
    EXPECT_EQ (standIn.getRequests().size(), 1);
}

TEST_F (Auth0LoggerTest, OnlyTheLatestOfTwoSignInsCanFinish)
{
    useStandIn();
    // The token request is refused with an error description, and that text has to reach the
    // listener as the detail of the failure.
    standIn.setRoutes (R"([{"method": "POST", "path": "/oauth/token/", "replies": [
        {"status": 403, "json": {"error": "invalid_grant", "error_description": "Invalid authorization code"}}]}])");

    EXPECT_TRUE (invoke (CommandIDs::logIn));
    EXPECT_TRUE (invoke (CommandIDs::logIn));
    EXPECT_EQ (opened.size(), 2);
    // Each sign-in carries a challenge of its own, so the two addresses differ.
    EXPECT_NE (opened[0], opened[1]);

    // The browser of the first sign-in answers first: its code was issued for the older challenge.
    logger->handleCallbackUrl ("kovra4stems://auth/callback?code=from-first");
    EXPECT_EQ (outcomes.shown,
               juce::StringArray ("failure|Log In failed. If this continues, please contact support|"
                                  "Invalid authorization code"));
    EXPECT_FALSE (logger->isLoggedIn());
}

TEST_F (Auth0LoggerTest, EngineTokenRequestOpensTheSignInPageUntilTheLoggerIsGone)
{
    auto& auth = logger->getAuth();
    // Asking without a token returns an empty string at once and opens the sign-in page as a side
    // effect.
    EXPECT_EQ (auth.getAccessToken(), "");
    EXPECT_EQ (opened.size(), 1);

    // Without the callback the request goes through the Log In command, asynchronously.
    auth.setLogInRequestCallback (nullptr);
    EXPECT_EQ (auth.getAccessToken(), "");
    // The command waits in the message queue, so the page opens only once messages are pumped.
    EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return opened.size() == 2; }));

    // The callback holds the logger weakly: once it is gone, asking does nothing.
    juce::SharedResourcePointer<auth::Auth0> stillShared;
    // A new logger puts its callback where the null one was; deleting it right after leaves a
    // callback whose logger is gone. stillShared keeps the shared sign-in alive so that it can
    // still be asked.
    logger = std::make_unique<auth::Auth0Logger>();
    logger.reset();
    EXPECT_EQ (stillShared->getAccessToken(), "");
    // Gives a command that might have been queued the time to run, so an unchanged count of 2
    // means that none was.
    test_support::pumpMessagesFor (20);
    EXPECT_EQ (opened.size(), 2);
}
