#include "foundation/exceptions/SeparationModelCreation.h"

namespace exception
{

SeparationModelCreation::SeparationModelCreation (const juce::String& text, int errorCode)
    : SeparationModel (text), code (errorCode)
{
}

} // namespace exception
