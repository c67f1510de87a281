/*
 * Sorts an address into load, browser or drop by comparing normalised origins. The constructor
 * reduces the home address to one origin string and leaves it empty when that address may not be
 * loaded. Each later decision puts the given address through the same originOf and compares the
 * two strings, so the policy rests on one origin having one spelling.
 */
#include "views/HomePagePolicy.h"

namespace custom
{

namespace
{
const char* const httpsScheme = "https";
const char* const httpScheme = "http";
const char* const fileScheme = "file";
const char* const mailtoScheme = "mailto";

// Empty when there is no colon or the colon comes first, so "index.html" has no scheme.
juce::String schemeOf (const juce::String& address)
{
    const auto colon = address.indexOfChar (':');
    return colon > 0 ? address.substring (0, colon).toLowerCase() : juce::String();
}
} // namespace

HomePagePolicy::HomePagePolicy (juce::String home, bool allowFiles)
    : homeAddress (std::move (home)), allowFileFixtures (allowFiles)
{
    if (isHomeLoadable())
        homeOrigin = originOf (homeAddress);
}

bool HomePagePolicy::isHomeLoadable() const
{
    const auto scheme = schemeOf (homeAddress);
    return (scheme == httpsScheme || (allowFileFixtures && scheme == fileScheme)) &&
           originOf (homeAddress).isNotEmpty();
}

juce::String HomePagePolicy::originOf (const juce::String& address)
{
    const auto scheme = schemeOf (address);
    const auto rest = address.fromFirstOccurrenceOf (":", false, false);

    if (scheme.isEmpty() || ! rest.startsWith ("//"))
        return {};

    if (scheme == fileScheme)
        return "file://";

    const auto authority = rest.substring (2)
                               .upToFirstOccurrenceOf ("/", false, false)
                               .upToFirstOccurrenceOf ("?", false, false)
                               .upToFirstOccurrenceOf ("#", false, false)
                               .toLowerCase();

    // User information can dress one host up as another ("home@elsewhere"); such an address is never
    // taken for the home page's origin. A bracketed (IPv6) host is compared as written.
    if (authority.isEmpty() || authority.containsChar ('@'))
        return {};

    auto host = authority;
    auto port = juce::String (scheme == httpsScheme ? "443" : scheme == httpScheme ? "80" : "");

    // Only a colon after the last ']' separates a port, so the colons inside "[::1]" stay in the
    // host.
    if (const auto colon = authority.lastIndexOfChar (':'); colon > authority.lastIndexOfChar (']'))
    {
        host = authority.substring (0, colon);
        const auto written = authority.substring (colon + 1);

        if (! written.containsOnly ("0123456789"))
            return {};

        // Going through an integer drops leading zeros, so "0443" equals "443"; an empty port, as
        // in "host:", keeps the default.
        if (written.isNotEmpty())
            port = juce::String (written.getIntValue());
    }

    if (host.isEmpty())
        return {};

    return scheme + "://" + host + ":" + port;
}

bool HomePagePolicy::isOnHomeOrigin (const juce::String& address) const
{
    // Both strings can be empty, for an unloadable home and a malformed address; without the first
    // test those two would match.
    return homeOrigin.isNotEmpty() && originOf (address) == homeOrigin;
}

HomePagePolicy::Navigation HomePagePolicy::decide (const juce::String& address) const
{
    if (address == blankPage || isOnHomeOrigin (address))
        return Navigation::load;

    const auto scheme = schemeOf (address);

    if ((scheme == httpsScheme || scheme == httpScheme) && originOf (address).isNotEmpty())
        return Navigation::openInBrowser;

    if (scheme == mailtoScheme)
        return Navigation::openInBrowser;

    return Navigation::drop;
}

} // namespace custom
