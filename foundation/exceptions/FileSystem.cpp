/*
 * Adds a numeric code to the base exception, whether built from plain or user-facing text.
 */
#include "foundation/exceptions/FileSystem.h"

namespace exception
{

FileSystem::FileSystem (const juce::String& text, int errorCode) : KovraException (text), code (errorCode) {}

FileSystem::FileSystem (const text::MessageText& shown, int errorCode)
    : KovraException (shown), code (errorCode)
{
}

} // namespace exception
