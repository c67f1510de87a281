#include "foundation/exceptions/FileSystem.h"

namespace exception
{

FileSystem::FileSystem (const juce::String& text, int errorCode) : KovraException (text), code (errorCode) {}

} // namespace exception
