/*
 * Guards one header line and the sign-in state around it with a lock, so that threads can read,
 * replace and withdraw it. Storing a header decodes its token before the lock is taken, then sets
 * header and user together. A sign-out is noted by one call and carried out by a later one.
 */
#include "service/engine/SharedAuthorization.h"

#include "service/auth/TokenStore.h"

namespace engine
{

namespace
{
const char* const headerName = "Authorization: ";
const char* const bearer = "Bearer ";
const char* const userClaim = "sub";

juce::String readUserId (const juce::String& header)
{
    const auto token = header.fromFirstOccurrenceOf (bearer, false, false);
    const auto user = auth::readTokenClaims (token).getProperty (userClaim, {}).toString();
    // A slash in the claim is escaped too, so the user stays a single path segment.
    return juce::URL::addEscapeChars (user, false, false);
}
} // namespace

juce::String SharedAuthorization::makeHeader (const juce::String& token)
{
    return juce::String (headerName) + bearer + token;
}

bool SharedAuthorization::hasHeader() const
{
    const juce::ScopedLock scope (lock);
    return header.isNotEmpty();
}

juce::String SharedAuthorization::getHeader() const
{
    const juce::ScopedLock scope (lock);
    return header;
}

juce::String SharedAuthorization::getUserId() const
{
    const juce::ScopedLock scope (lock);
    return userId;
}

void SharedAuthorization::clear()
{
    const juce::ScopedLock scope (lock);
    // The user id stays, so getUserId still answers after the header is gone.
    header.clear();
}

juce::String SharedAuthorization::store (const juce::String& newHeader)
{
    const auto user = readUserId (newHeader);
    const juce::ScopedLock scope (lock);
    header = newHeader;
    userId = user;
    return user;
}

bool SharedAuthorization::giveUpRefused (const juce::String& refused)
{
    const juce::ScopedLock scope (lock);

    // If A is refused after B was stored, B stays, refusedHeader is left as it was and the caller
    // gets true.
    if (refused.isNotEmpty() && header == refused)
    {
        refusedHeader = refused;
        header.clear();
    }

    return header.isNotEmpty();
}

bool SharedAuthorization::isRefused (const juce::String& candidate) const
{
    const juce::ScopedLock scope (lock);
    return candidate.isNotEmpty() && candidate == refusedHeader;
}

void SharedAuthorization::noteSignOut()
{
    const juce::ScopedLock scope (lock);

    if (header.isNotEmpty())
        signedOut = true;
}

bool SharedAuthorization::takeSignOut()
{
    const juce::ScopedLock scope (lock);

    if (! signedOut)
        return false;

    signedOut = false;
    header.clear();
    return true;
}

} // namespace engine
