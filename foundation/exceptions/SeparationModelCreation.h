#pragma once

#include "foundation/exceptions/KovraException.h"

namespace exception
{

class SeparationModel : public KovraException
{
public:
    using KovraException::KovraException;
};

/** A separation node could not be made: code 0 for a file error, 1 for an XML error. */
class SeparationModelCreation : public SeparationModel
{
public:
    SeparationModelCreation (const juce::String& message, int code);
    SeparationModelCreation (const text::MessageText& userMessage, int code);

    int getCode() const noexcept { return code; }

private:
    int code;
};

} // namespace exception
