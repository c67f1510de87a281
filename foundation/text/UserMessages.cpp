/*
 * Chooses the box text by exception type: a KovraException with a non-empty user message shows
 * that alone, anything else the general message plus what().
 */
#include "foundation/text/UserMessages.h"

#include "foundation/exceptions/KovraException.h"

namespace text
{

UserMessages::Shown UserMessages::forBox (const std::exception& failure)
{
    if (const auto* own = dynamic_cast<const exception::KovraException*> (&failure);
        own != nullptr && ! own->getUserMessage().isEmpty())
        return {own->getUserMessage().translated(), {}};

    return {juce::translate (generalMessage), juce::String::fromUTF8 (failure.what())};
}

} // namespace text
