#include "foundation/exceptions/SeparationThreadUploadFailed.h"

namespace exception
{

SeparationThreadUploadFailed::SeparationThreadUploadFailed (const juce::String& text, int code)
    : SeparationThread (text), statusCode (code)
{
    updateFullText();
}

SeparationThreadUploadFailed::SeparationThreadUploadFailed (const text::MessageText& shown, int code)
    : SeparationThread (
          code == -1 ? shown
                     : shown.withLine (text::MessageText ("HTPP response : %1", {juce::String (code)}))),
      statusCode (code)
{
    // The English keeps its own form: the text, then the status after a new line and a blank.
    message = shown.inEnglish();
    updateFullText();
}

SeparationThreadUploadFailed::SeparationThreadUploadFailed (const SeparationThreadUploadFailed& other)
    : SeparationThread (other), statusCode (other.statusCode)
{
    updateFullText();
}

SeparationThreadUploadFailed&
SeparationThreadUploadFailed::operator= (const SeparationThreadUploadFailed& other)
{
    SeparationThread::operator= (other);
    statusCode = other.statusCode;
    updateFullText();
    return *this;
}

void SeparationThreadUploadFailed::updateFullText()
{
    // Built once, so the pointer what() hands out lives as long as the object.
    fullText = statusCode == -1 ? message : message + "\n HTPP response : " + juce::String (statusCode);
}

const char* SeparationThreadUploadFailed::what() const noexcept
{
    return fullText.toRawUTF8();
}

} // namespace exception
