#pragma once

#include "foundation/exceptions/KovraException.h"

namespace exception
{

/** A file is missing or unreadable (code 0), no audio reader can be made for
    it (code 1), or a file or folder cannot be created (code 3). */
class FileSystem : public KovraException
{
public:
    FileSystem (const juce::String& message, int code);
    FileSystem (const text::MessageText& userMessage, int code);

    int getCode() const noexcept { return code; }

private:
    int code;
};

} // namespace exception
