#pragma once

#include <juce_core/juce_core.h>

namespace engine
{

/** The one Authorization header that every request of every separation job carries, and the sign-in
    state around it.

    The engine owns it and shares it with its jobs. It keeps the header line, the user the token
    names, the last header the service refused, and whether the user signed out while a header was
    held; one lock guards them all, so each question below is answered in one step. Any thread.
*/
class SharedAuthorization
{
public:
    /** The complete header line for an access token. */
    static juce::String makeHeader (const juce::String& token);

    bool hasHeader() const;
    juce::String getHeader() const;

    /** The token's "sub" claim, escaped for a URL path. */
    juce::String getUserId() const;

    void clear();

    /** Keeps a new header and the user its token names; gives that user. */
    juce::String store (const juce::String& header);

    /** Gives up the refused header, unless a newer one replaced it meanwhile, and remembers it as
        refused. True when a header is still held afterwards. */
    bool giveUpRefused (const juce::String& refusedHeader);

    /** True for the last header the service refused; handing it over again would only repeat the
        refusal. */
    bool isRefused (const juce::String& header) const;

    /** The user signed out: remembered when a header is held, for the engine's next pass. */
    void noteSignOut();

    /** When a sign-out was noted, forgets it and the header, and gives true. */
    bool takeSignOut();

private:
    mutable juce::CriticalSection lock;
    juce::String header, userId, refusedHeader;
    bool signedOut = false;
};

} // namespace engine
