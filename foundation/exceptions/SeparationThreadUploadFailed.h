#pragma once

#include "foundation/exceptions/KovraException.h"

namespace exception
{

class SeparationThread : public KovraException
{
public:
    using KovraException::KovraException;
};

/** An upload failed; statusCode is the HTTP status, or -1 when there was none. */
class SeparationThreadUploadFailed : public SeparationThread
{
public:
    SeparationThreadUploadFailed (const juce::String& message, int statusCode);

    /** The HTTP status, where there is one, is told on a line of its own. */
    SeparationThreadUploadFailed (const text::MessageText& userMessage, int statusCode);
    SeparationThreadUploadFailed (const SeparationThreadUploadFailed&);
    SeparationThreadUploadFailed& operator= (const SeparationThreadUploadFailed&);

    const char* what() const noexcept override;
    int getStatusCode() const noexcept { return statusCode; }

private:
    void updateFullText();

    int statusCode;
    juce::String fullText;
};

} // namespace exception
