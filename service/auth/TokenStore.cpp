/*
 * Moves the access token between the settings file and its callers, sealed on the way in and
 * opened and checked for expiry on the way out. The expiry check reads the token's own claims: the
 * middle segment goes through base64Decode and the JSON parser. Failures along the way end as an
 * expired token, so callers see empty text and not an error.
 */
#include "service/auth/TokenStore.h"

#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "service/auth/TokenKeyStore.h"
#include "service/auth/TokenSealer.h"

#include <juce_data_structures/juce_data_structures.h>
#include <limits>

namespace auth
{

namespace
{
const char* const expiryClaim = "exp";

int sextetValue (char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    return 0;
}
} // namespace

bool storeAccessToken (const juce::String& token)
{
    settings::SharedSettings holder;
    auto* file = settings::findUserSettings (*holder);

    // Before the application has set up its settings there is nowhere to keep a token.
    if (file == nullptr)
        return false;

    // Clearing the token needs no key, so this path returns before getKey, which may wait for the
    // keyring.
    if (token.isEmpty())
    {
        file->setValue (settings_keys::lastAccessToken.toString(), juce::String());
        return true;
    }

    // seal gives empty text when there is no key; written below, it also replaces any earlier
    // token.
    const auto sealed = TokenSealer (TokenKeyStore::getKey()).seal (token);

    // Never fall back to the clear text: without a key the user signs in again next time.
    file->setValue (settings_keys::lastAccessToken.toString(), sealed);
    return sealed.isNotEmpty();
}

void storeTokenType (const juce::String& tokenType)
{
    settings::SharedSettings holder;

    if (auto* file = settings::findUserSettings (*holder))
        file->setValue (settings_keys::lastTokenType.toString(), tokenType);
}

juce::String getStoredAccessToken()
{
    settings::SharedSettings holder;
    auto* file = settings::findUserSettings (*holder);

    if (file == nullptr)
        return {};

    auto token = file->getValue (settings_keys::lastAccessToken.toString());

    // Only a sealed value asks for the key. One that does not open becomes empty, which
    // isTokenExpired counts as expired.
    if (TokenSealer::isSealedValue (token))
        token = TokenSealer (TokenKeyStore::getKey()).open (token).value_or (juce::String());

    return isTokenExpired (token) ? juce::String() : token;
}

std::string base64Decode (const std::string& input, std::string& output)
{
    if (input.size() % 4 != 0)
        return "Input data size is not a multiple of 4";

    // Four characters carry three bytes, and each closing "=" takes one off: "TWE=" gives 3 - 1 =
    // 2.
    auto length = input.size() / 4 * 3;

    if (! input.empty() && input[input.size() - 1] == '=')
        --length;
    if (input.size() > 1 && input[input.size() - 2] == '=')
        --length;

    std::string decoded;
    decoded.reserve (length);

    for (size_t i = 0; i < input.size(); i += 4)
    {
        // Four 6-bit values fill 24 bits, which the shifts 16, 8 and 0 cut into bytes. The length
        // test below drops the bytes that "=" stands for.
        const auto value = (uint32_t)sextetValue (input[i]) << 18 |
                           (uint32_t)sextetValue (input[i + 1]) << 12 |
                           (uint32_t)sextetValue (input[i + 2]) << 6 | (uint32_t)sextetValue (input[i + 3]);

        for (int shift : {16, 8, 0})
            if (decoded.size() < length)
                decoded.push_back ((char)((value >> shift) & 0xff));
    }

    output = std::move (decoded);
    return {};
}

juce::var readTokenClaims (const juce::String& token)
{
    if (! token.containsChar ('.'))
        return {};

    auto payload = token.fromFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf (".", false, false);

    // Token segments carry no padding, but base64Decode insists on a multiple of 4. A 10-character
    // payload gets two spaces, and its 12 characters decode to 9 bytes, the last two zero.
    while (payload.length() % 4 != 0)
        payload << " ";

    std::string decoded;

    if (! base64Decode (payload.toStdString(), decoded).empty() || decoded.empty())
        return {};

    // The space padding decodes to stray bytes after the JSON text.
    auto text = juce::String::fromUTF8 (decoded.data(), (int)decoded.size());

    if (text.containsChar ('}'))
        text = text.upToLastOccurrenceOf ("}", true, false);

    const auto claims = juce::JSON::parse (text);
    return claims.isObject() ? claims : juce::var();
}

bool isTokenExpired (const juce::String& token)
{
    if (token.isEmpty())
        return true;

    const auto claims = readTokenClaims (token);

    if (! claims.isObject())
        return true;

    // A missing claim reads as 0, the start of 1970, so the token counts as expired.
    const auto expiry = (juce::int64)claims.getProperty (expiryClaim, 0);
    // The claim is in seconds and the clock in milliseconds. Values beyond this limit would
    // overflow when multiplied by 1000, so the two tests below settle them by sign.
    constexpr auto latest = std::numeric_limits<juce::int64>::max() / 1000;

    if (expiry > latest)
        return false;

    if (expiry < -latest)
        return true;

    return expiry * 1000 < juce::Time::currentTimeMillis();
}

} // namespace auth
