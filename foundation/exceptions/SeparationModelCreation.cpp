/*
 * Keeps an error code beside the text the base holds; the constructor chosen decides whether that
 * text is also one for the user.
 */
#include "foundation/exceptions/SeparationModelCreation.h"

namespace exception
{

SeparationModelCreation::SeparationModelCreation (const juce::String& text, int errorCode)
    : SeparationModel (text), code (errorCode)
{
}

SeparationModelCreation::SeparationModelCreation (const text::MessageText& shown, int errorCode)
    : SeparationModel (shown), code (errorCode)
{
}

} // namespace exception
