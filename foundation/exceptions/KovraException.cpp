#include "foundation/exceptions/KovraException.h"

namespace exception
{

KovraException::KovraException (const juce::String& text)
    : message (text), backtrace (juce::SystemStats::getStackBacktrace())
{
}

KovraException::KovraException (KovraException&& other) noexcept
    : std::exception (other), message (std::move (other.message)), backtrace (std::move (other.backtrace))
{
    other.message = {};
    other.backtrace = {};
}

KovraException& KovraException::operator= (KovraException&& other) noexcept
{
    message = std::move (other.message);
    backtrace = std::move (other.backtrace);
    other.message = {};
    other.backtrace = {};
    return *this;
}

const char* KovraException::what() const noexcept
{
    return message.toRawUTF8();
}

} // namespace exception
