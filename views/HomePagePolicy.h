#pragma once

#include <juce_core/juce_core.h>

namespace custom
{

/** Which addresses the home page view loads itself, which it hands to the
    user's browser and which it drops.

    The view loads only the home page's origin (scheme, host and port): an
    https home page, or in a test build a file:// fixture, whose origin is
    every local file. The engine's own empty page "about:blank" loads too.
    Any other http, https or mailto address goes to the user's browser;
    everything else (other schemes, addresses with user information in them)
    is dropped, so a page cannot make the desktop open local files or
    programs.
*/
class HomePagePolicy
{
public:
    enum class Navigation
    {
        load,          // inside the view
        openInBrowser, // through the launcher
        drop
    };

    /** The engine's own empty page, which it loads first and after a failed load. */
    static constexpr const char* blankPage = "about:blank";

    HomePagePolicy (juce::String homeAddress, bool allowFileFixtures);

    /** The home address may be loaded at all: https, or file:// where fixtures are allowed. */
    bool isHomeLoadable() const;

    /** What to do with a navigation to the address, inside the page or to a new window. */
    Navigation decide (const juce::String& address) const;

    /** The address lies on the home page's origin (never true while the home address is not loadable). */
    bool isOnHomeOrigin (const juce::String& address) const;

    const juce::String& getHomeAddress() const noexcept { return homeAddress; }

    /** "scheme://host:port" in lower case with the scheme's default port filled in, "file://" for
        local files, empty for an address without a plain host (user information, no "//"). */
    static juce::String originOf (const juce::String& address);

private:
    juce::String homeAddress;
    juce::String homeOrigin;
    bool allowFileFixtures;
};

} // namespace custom
