#include "app/kovra4protoApplication.h"
#include "foundation/commands/CommandIDs.h"
#include "service/auth/Pkce.h"
#include "service/auth/TokenKeyStore.h"
#include "service/auth/TokenStore.h"
#include "standin/StandIn.h"
#include "support/RecordingLauncher.h"
#include "support/app/ShellFixture.h"
#include "support/service/auth/AuthTestSupport.h"
#include "support/service/auth/ScriptedKeyring.h"

namespace
{
const juce::String redirect = "kovra4stems://auth/callback";

class SignInShellTest : public test_support::ShellFixture
{
protected:
    /** Points the shared sign-in at the stand-in; the content sets the build's values up each time it is
     * built. */
    void pointSignInAtTheStandIn (MainWindow& window)
    {
        window.getMainComponent()->getSignIn()->getAuth().setup (
            standIn.getBaseUrl(), "qmz:user%20audiofile:owner", "aud", "client", "secret", redirect);
    }

    static juce::String parameterOf (const juce::String& address, const juce::String& name)
    {
        const juce::URL url (address);
        // An absent name gives index -1, for which juce::StringArray returns an empty string, so a
        // missing parameter reads as empty.
        return url.getParameterValues()[url.getParameterNames().indexOf (name)];
    }

    test_support::StandIn standIn;
};
} // namespace

TEST_F (SignInShellTest, ABrowserSignInStartedBeforeALanguageChangeEndsAfterIt)
{
    ASSERT_TRUE (standIn.isRunning()) << standIn.getStartError();
    const auto token = auth_test::makeTokenExpiringIn (3600);
    standIn.setReply ("POST", "/oauth/token/",
                      "{\"status\": 200, \"json\": {\"access_token\": \"" + token +
                          "\", \"token_type\": \"Bearer\"}}");

    test_support::ScopedRecordingLauncher browser;
    auto window = makeWindow();
    pointSignInAtTheStandIn (*window);

    juce::SharedResourcePointer<juce::ApplicationCommandManager> commands;
    ASSERT_TRUE (commands->invokeDirectly (CommandIDs::logIn, false));
    ASSERT_EQ (browser.addresses().size(), 1);
    const auto challenge = parameterOf (browser.addresses()[0], "code_challenge");

    window->menuItemSelected (1001, MainWindow::optionsMenuIndex);
    answer (0, true); // Restart
    ASSERT_EQ (state->modelsMade, 2);
    // The restart built new content, and with it the build's own values came back, so this has to
    // be repeated before the callback trades its code.
    pointSignInAtTheStandIn (*window);

    window->handleSignInCallback (redirect + "?code=after-the-change");

    EXPECT_TRUE (window->getMainComponent()->isLoggedIn());
    EXPECT_EQ (auth::getStoredAccessToken(), token);

    const auto requests = standIn.getRequests();
    ASSERT_EQ (requests.size(), 1);
    const auto body = juce::JSON::parse (requests[0]["body"].toString());
    EXPECT_EQ (body["code"].toString(), "after-the-change");
    // The challenge is derived from the verifier, so equality shows that the verifier made before
    // the restart was the one sent after it.
    EXPECT_EQ (auth::makeCodeChallenge (body["code_verifier"].toString()), challenge);
}

TEST_F (SignInShellTest, TheStartLooksTheTokenKeyUpOffTheMessageThread)
{
    const auto keyring = std::make_shared<auth_test::ScriptedKeyring>();
    // Must be in place before initialise(), because the start itself sets off the look-up.
    auth_test::useKeyring (keyring);

    {
        kovra4protoApplication application (test_support::FakeDocumentModel::factory (state));
        application.initialise ({});
        ASSERT_NE (application.getMainWindow(), nullptr);

        // Nobody has asked for the key yet: the start did.
        EXPECT_TRUE (test_support::pumpMessagesUntil ([&] { return keyring->lookUps.load() == 1; }));
        EXPECT_FALSE (keyring->askedOnMessageThread.load());

        // The File menu then reads the sign-in without asking the keyring again.
        application.getMainWindow()->getMenuForIndex (0, {});
        EXPECT_EQ (keyring->lookUps.load(), 1);
        EXPECT_FALSE (keyring->askedOnMessageThread.load());

        application.shutdown();
    }

    // Comes after the inner block, so the application is destroyed before its keyring is taken
    // away.
    auth_test::useKeyring (nullptr);
}
