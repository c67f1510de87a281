#include "app/updater/VersionInfo.h"

#include <limits>
#include <tuple>

namespace updater
{

namespace
{
/** The C library's atoi, except that a number too large for an int stops at the int's limit
    instead of being undefined: a feed must not turn a huge version into a small one. */
int readNumber (const juce::String& part)
{
    auto text = part.getCharPointer();
    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;

    const auto negative = *text == '-';

    if (*text == '-' || *text == '+')
        ++text;

    long long value = 0;

    for (; isDigit (*text); ++text)
        value = juce::jmin (value * 10 + (long long)(*text - '0'),
                            (long long)std::numeric_limits<int>::max() + 1);

    if (negative)
        return (int)juce::jmax (-value, (long long)std::numeric_limits<int>::min());

    return (int)juce::jmin (value, (long long)std::numeric_limits<int>::max());
}
} // namespace

VersionInfo VersionInfo::parse (const juce::String& versionText, const juce::String& installerAddress,
                                const juce::String& hash)
{
    VersionInfo version;
    version.text = versionText;
    version.address = installerAddress;
    version.sha256 = hash;

    const auto parts = juce::StringArray::fromTokens (versionText, ".", {});
    int* const numbers[] = {&version.major, &version.minor, &version.patch, &version.build};

    for (int i = 0; i < juce::jmin (parts.size(), (int)std::size (numbers)); ++i)
        *numbers[i] = readNumber (parts[i]);

    return version;
}

bool VersionInfo::isNewerThan (const VersionInfo& other) const noexcept
{
    return std::tie (major, minor, patch, build) >
           std::tie (other.major, other.minor, other.patch, other.build);
}

} // namespace updater
