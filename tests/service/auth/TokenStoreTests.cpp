/*
 * Tests the path of a token from its claims to the settings file: Base64 decoding, expiry, sealing
 * and reading back. The StoredToken fixture gives access to the raw setting, so a test can look
 * behind the store or plant a value of its own. Reading yields an empty string for whatever cannot
 * be used.
 */
#include "foundation/settings/SettingsKeys.h"
#include "service/auth/TokenKeyStore.h"
#include "service/auth/TokenSealer.h"
#include "service/auth/TokenStore.h"
#include "support/service/auth/AuthTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using auth_test::makeToken;
using auth_test::makeTokenExpiringIn;

TEST (TokenStore, Base64DecodeFollowsTheStandardAlphabet)
{
    std::string output = "untouched";
    // The return value is the error text, and an empty one means success. On an error the output
    // stays as it was.
    EXPECT_EQ (auth::base64Decode ("abcde", output), "Input data size is not a multiple of 4");
    EXPECT_EQ (output, "untouched");

    // \x3f is a question mark, so the last two rows both expect three of them: "_" decodes like
    // "/".
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"TWFu", "Man"}, {"TWE=", "Ma"}, {"TQ==", "M"}, {"Pz8_", "??\x3f"}, {"Pz8/", "??\x3f"},
    };

    for (const auto& [input, expected] : cases)
    {
        EXPECT_EQ (auth::base64Decode (input, output), "");
        EXPECT_EQ (output, expected) << input;
    }
}

TEST (TokenStore, ExpiryComesFromTheTokensClaims)
{
    // A token with no readable expiry counts as expired. The largest 64-bit value must not:
    // multiplied by 1000 with wrap-around it would become -1000 and look long past.
    const std::pair<juce::String, bool> cases[] = {
        {makeTokenExpiringIn (60), false},
        {makeTokenExpiringIn (-1), true},
        {makeToken ("{\"exp\":99999999999}"), false}, // 19 bytes: padded with spaces, cut after "}"
        {makeToken ("{\"sub\":\"x\"}"), true},
        {makeToken ("not json"), true},
        {makeToken ("{\"exp\":9223372036854775807}"), false},
        {"no-dot-at-all", true},
        {"", true},
    };

    for (const auto& [token, expired] : cases)
        EXPECT_EQ (auth::isTokenExpired (token), expired) << token;

    // Ten bytes of JSON: fourteen characters, two spaces of padding, two stray bytes cut off.
    EXPECT_EQ ((int)auth::readTokenClaims (
                   "h." + makeToken ("{\"exp\":99}").fromFirstOccurrenceOf (".", false, false))["exp"],
               99);
}

TEST (TokenStore, WithoutSettingsNothingIsStoredOrRead)
{
    // No ScopedSettings object lives in this test, so there is no settings file to use; both calls
    // report that quietly and do not throw.
    EXPECT_FALSE (auth::storeAccessToken (makeTokenExpiringIn (60)));
    EXPECT_EQ (auth::getStoredAccessToken(), "");
}

class StoredToken : public ::testing::Test
{
protected:
    juce::String rawValue() { return settings.user().getValue (settings_keys::lastAccessToken.toString()); }
    void setRawValue (const juce::String& value)
    {
        settings.user().setValue (settings_keys::lastAccessToken.toString(), value);
    }

    auth_test::ScopedSettings settings;
};

TEST_F (StoredToken, IsSealedOnDiskWithAnOwnerOnlyKeyFile)
{
    const auto token = makeTokenExpiringIn (3600);
    ASSERT_TRUE (auth::storeAccessToken (token));
    // The settings are otherwise written only after a delay of 3000 ms, so the file is saved now,
    // before it is read.
    ASSERT_TRUE (settings.user().saveIfNeeded());

    const auto onDisk = settings.user().getFile().loadFileAsString();
    EXPECT_TRUE (onDisk.contains ("last_access_token"));
    EXPECT_FALSE (onDisk.contains (token));
    // The text after the first dot is the payload; finding its start would reveal a token written
    // in plain form but split or cut.
    EXPECT_FALSE (onDisk.contains (token.fromFirstOccurrenceOf (".", false, false).substring (0, 20)));
    EXPECT_EQ (auth::getStoredAccessToken(), token);

    const auto keyFile = auth::TokenKeyStore::getKeyFile (settings.user().getFile());
    // The struct keyword is needed because stat is also the name of a function.
    struct stat file
    {
    }, folder{};
    ASSERT_EQ (::stat (keyFile.getFullPathName().toRawUTF8(), &file), 0);
    ASSERT_EQ (::stat (keyFile.getParentDirectory().getFullPathName().toRawUTF8(), &folder), 0);
    // The mask removes the file type bits, leaving the permissions.
    EXPECT_EQ (file.st_mode & 0777, 0600u);
    EXPECT_EQ (folder.st_mode & 0777, 0700u);
    EXPECT_EQ (file.st_size, 32);

    // Each sealing uses a fresh nonce.
    const auto first = rawValue();
    auth::storeAccessToken (token);
    EXPECT_NE (rawValue(), first);
}

TEST_F (StoredToken, PlainLegacyValueIsReadAndResealedOnTheNextStore)
{
    const auto legacy = makeTokenExpiringIn (3600);
    setRawValue (legacy);
    // A value that is not in sealed form is handed back as it is, so an older sign-in survives.
    EXPECT_EQ (auth::getStoredAccessToken(), legacy);

    const auto replacement = makeTokenExpiringIn (7200, "user-2");
    ASSERT_TRUE (auth::storeAccessToken (replacement));
    EXPECT_TRUE (auth::TokenSealer::isSealedValue (rawValue()));
    EXPECT_EQ (auth::getStoredAccessToken(), replacement);
}

TEST_F (StoredToken, TamperedOrExpiredValuesReadAsSignedOutAndStayInPlace)
{
    ASSERT_TRUE (auth::storeAccessToken (makeTokenExpiringIn (3600)));
    const auto sealed = rawValue();

    auto flipped = sealed.toStdString();
    // Picks a letter that differs from the present one, so the middle character changes in every
    // case.
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';

    const juce::String tampered[] = {juce::String (flipped), sealed.dropLastCharacters (4),
                                     "kzs1:", "kzs1:!!!!"};

    for (const auto& value : tampered)
    {
        setRawValue (value);
        EXPECT_EQ (auth::getStoredAccessToken(), "") << value;
    }

    const auto expired = makeTokenExpiringIn (-1);
    // Storing does not look at the expiry; reading hides the expired token but leaves the setting
    // untouched.
    ASSERT_TRUE (auth::storeAccessToken (expired));
    const auto stored = rawValue();
    EXPECT_EQ (auth::getStoredAccessToken(), "");
    EXPECT_EQ (rawValue(), stored);

    // An empty token clears the setting and is not sealed.
    ASSERT_TRUE (auth::storeAccessToken (""));
    EXPECT_EQ (rawValue(), "");
}

TEST (TokenSealer, OpensOnlyWithTheSameKey)
{
    juce::MemoryBlock keyA (32, true), keyB (32, true);
    // One differing byte must be enough to keep the other sealer out.
    keyB[0] = 1;

    // The key has to be 32 bytes long; with 16 bytes seal gives an empty string.
    const auth::TokenSealer a (keyA), b (keyB), wrongSize (juce::MemoryBlock (16, true));
    const auto sealed = a.seal ("secret text");

    EXPECT_EQ (a.open (sealed).value_or ("-"), "secret text");
    EXPECT_FALSE (b.open (sealed).has_value());
    EXPECT_FALSE (a.open ("secret text").has_value());
    EXPECT_EQ (wrongSize.seal ("x"), "");
}
