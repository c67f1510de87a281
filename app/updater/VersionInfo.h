#pragma once

#include <juce_core/juce_core.h>

namespace updater
{

/** A version of the program as the update feed names it: the text, the address of its
    installer and the installer's SHA-256, with the text's first four dotted numbers. */
struct VersionInfo
{
    juce::String text;

    /** The installer's address, exactly as the feed gives it. */
    juce::String address;

    /** Lower-case hexadecimal; empty for the running version. */
    juce::String sha256;

    int major = 0, minor = 0, patch = 0, build = 0;

    /** Reads the numbers the way the C library's atoi does, part by part; missing parts are 0. The
        address is kept as given, so a signed address stays valid. */
    static VersionInfo parse (const juce::String& versionText, const juce::String& installerAddress,
                              const juce::String& sha256 = {});

    /** Compares (major, minor, patch, build) in that order. */
    bool isNewerThan (const VersionInfo& other) const noexcept;

    juce::URL getUrl() const { return juce::URL (address); }
};

} // namespace updater
