/*
 * Checks the PKCE helpers on their own, with no settings, network or message loop: verifiers from
 * bytes, challenges from verifiers, and the two text conversions.
 */
#include "service/auth/Pkce.h"

#include <gtest/gtest.h>
#include <set>

TEST (Pkce, MatchesTheWorkedExampleOfRfc7636)
{
    const unsigned char octets[] = {116, 24,  223, 180, 151, 153, 224, 37,  79,  250, 96,
                                    125, 216, 173, 187, 186, 22,  212, 37,  77,  105, 214,
                                    191, 240, 91,  88,  5,   88,  83,  132, 141, 121};
    const auto verifier = auth::codeVerifierFromBytes (juce::MemoryBlock (octets, sizeof (octets)));

    EXPECT_EQ (verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    EXPECT_EQ (auth::makeCodeChallenge (verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST (Pkce, VerifiersAreRandomWellFormedAndNeverRepeat)
{
    // insert reports false for a value already held, so the set finds a repeat among all 10000
    // verifiers at once.
    std::set<juce::String> seen;

    for (int i = 0; i < 10000; ++i)
    {
        const auto verifier = auth::makeCodeVerifier();
        ASSERT_EQ (verifier.length(), 43);
        ASSERT_TRUE (
            verifier.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"));
        ASSERT_TRUE (seen.insert (verifier).second) << "repeated after " << i;
    }

    const auto verifier = *seen.begin();
    EXPECT_EQ (auth::makeCodeChallenge (verifier), auth::makeCodeChallenge (verifier));
    EXPECT_EQ (auth::makeCodeChallenge (verifier).length(), 43);
}

TEST (Pkce, Base64UrlEncodeAndPercentDecode)
{
    // The input is Base64 text, not raw bytes: spaces and padding go, "+" becomes "-" and "/"
    // becomes "_".
    EXPECT_EQ (auth::base64UrlEncode (" a+b/c== "), "a-b_c");

    // Decoding runs once, so %2520 gives %20 and not a space. A broken escape is dropped with its
    // two characters: "a%zz-b" gives "a-b".
    const std::pair<const char*, const char*> decodes[] = {
        {"", ""},
        {"plain", "plain"},
        {"qmz%3Auser%2520audiofile", "qmz:user%20audiofile"},
        {"kovra4stems%3A%2F%2Fauth%2Fcallback", "kovra4stems://auth/callback"},
        {"a%zz-b", "a-b"},
        {"a%", "a"},
        {"%41%42", "AB"},
    };

    for (const auto& [input, expected] : decodes)
        EXPECT_EQ (auth::percentDecode (input), expected) << input;
}
