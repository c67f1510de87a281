/*
 * Holds the failure's text and the call stack taken during construction, so the trace leads to
 * where the exception was made, not where it was caught.
 */
#include "foundation/exceptions/KovraException.h"

namespace exception
{

KovraException::KovraException (const juce::String& text)
    : message (text), backtrace (juce::SystemStats::getStackBacktrace())
{
}

// what() stays English for the log, while the shown text is kept beside it.
KovraException::KovraException (const text::MessageText& shown)
    : message (shown.inEnglish()), backtrace (juce::SystemStats::getStackBacktrace()), userMessage (shown)
{
}

KovraException::KovraException (KovraException&& other) noexcept
    : std::exception (other), message (std::move (other.message)), backtrace (std::move (other.backtrace)),
      userMessage (std::move (other.userMessage))
{
    // Leaves the moved-from exception empty but usable.
    other.message = {};
    other.backtrace = {};
    other.userMessage = {};
}

KovraException& KovraException::operator= (KovraException&& other) noexcept
{
    message = std::move (other.message);
    backtrace = std::move (other.backtrace);
    userMessage = std::move (other.userMessage);
    other.message = {};
    other.backtrace = {};
    other.userMessage = {};
    return *this;
}

const char* KovraException::what() const noexcept
{
    // The pointer is valid only while this exception lives and its message is unchanged.
    return message.toRawUTF8();
}

} // namespace exception
