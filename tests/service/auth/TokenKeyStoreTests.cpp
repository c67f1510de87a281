/*
 * Uses a scripted keyring to pin down where the sealing key lives: in the keyring while that
 * answers and stores, otherwise in a key file. Once the file exists its key wins, whatever the
 * keyring says later. Tests that go through the token store install their keyring with useKeyring
 * and pass null at the end, so it does not stay in use for later tests.
 */
#include "service/auth/TokenKeyStore.h"
#include "service/auth/TokenStore.h"
#include "support/TestEnvironment.h"
#include "support/service/auth/AuthTestSupport.h"
#include "support/service/auth/ScriptedKeyring.h"

#include <gtest/gtest.h>

using auth::TokenKeyStore;
using auth_test::ScriptedKeyring;

TEST (TokenKeyStore, AKeyFileOnceMadeStaysTheKey)
{
    struct Case
    {
        const char* name;
        bool refusesToStore;
    };

    // A keyring too slow to answer, or one that cannot keep a key, both make a key file.
    for (const auto& c : {Case{"slow", false}, Case{"refusing", true}})
    {
        SCOPED_TRACE (c.name);
        const auto keyFile =
            test_support::getTemporaryHome().getChildFile (c.name).getChildFile ("keys").getChildFile (
                "token.key");
        ScriptedKeyring keyring;

        const auto inKeyring = TokenKeyStore::findOrMakeKey (keyFile, keyring);
        ASSERT_EQ (inKeyring.getSize(), 32u);
        EXPECT_EQ (keyring.stored, inKeyring);
        EXPECT_FALSE (keyFile.exists()) << "a keyring that answers keeps the key alone";
        EXPECT_EQ (TokenKeyStore::findOrMakeKey (keyFile, keyring), inKeyring);

        // One flag sets up both cases: "slow" makes the keyring silent, while "refusing" lets it
        // answer but not store.
        keyring.answers = c.refusesToStore;
        keyring.refusesToStore = c.refusesToStore;
        keyring.stored.reset();
        const auto inFile = TokenKeyStore::findOrMakeKey (keyFile, keyring);
        ASSERT_EQ (inFile.getSize(), 32u);
        EXPECT_TRUE (keyFile.existsAsFile());

        keyring.refusesToStore = false;
        // The keyring now offers its old key again, which differs from the one in the file, so the
        // loop shows which of the two is taken.
        keyring.stored = inKeyring;

        for (const bool answers : {true, false, true})
        {
            keyring.answers = answers;
            EXPECT_EQ (TokenKeyStore::findOrMakeKey (keyFile, keyring), inFile) << "answers: " << answers;
        }
    }
}

TEST (TokenKeyStore, ASlowKeyringSignsTheUserOutOnceNotOnEverySwitch)
{
    auth_test::ScopedSettings settings;
    const auto keyring = std::make_shared<ScriptedKeyring>();

    // Each run finds the key anew; the keyring answers in time or not.
    auto startRun = [&keyring] (bool keyringAnswers)
    {
        keyring->answers = keyringAnswers;
        auth_test::useKeyring (keyring);
    };

    startRun (true);
    const auto first = auth_test::makeTokenExpiringIn (3600);
    ASSERT_TRUE (auth::storeAccessToken (first));
    startRun (true);
    EXPECT_EQ (auth::getStoredAccessToken(), first);

    // The keyring's key is out of reach this once; the next sign-in is sealed for good.
    startRun (false);
    // The silent keyring leads to a new key file, and that key cannot open a token sealed with the
    // keyring's key.
    EXPECT_EQ (auth::getStoredAccessToken(), "");
    const auto second = auth_test::makeTokenExpiringIn (3600, "user-2");
    ASSERT_TRUE (auth::storeAccessToken (second));

    for (const bool answers : {true, false, true, true})
    {
        startRun (answers);
        EXPECT_EQ (auth::getStoredAccessToken(), second) << "keyring answers: " << answers;
    }

    auth_test::useKeyring (nullptr);
}

TEST (TokenKeyStore, TheLookUpStartedEarlyRunsOffTheMessageThreadAndOnlyOnce)
{
    auth_test::ScopedSettings settings;
    const auto keyring = std::make_shared<ScriptedKeyring>();
    auth_test::useKeyring (keyring);

    // The second start must join the first, and getKey must wait for the same look-up; one count
    // for all four calls proves it.
    TokenKeyStore::startLookUp();
    TokenKeyStore::startLookUp();
    const auto key = TokenKeyStore::getKey();

    EXPECT_EQ (key.getSize(), 32u);
    EXPECT_EQ (TokenKeyStore::getKey(), key);
    EXPECT_EQ (keyring->lookUps.load(), 1);
    EXPECT_FALSE (keyring->askedOnMessageThread.load());

    auth_test::useKeyring (nullptr);
}
