#pragma once

#include <exception>
#include <juce_core/juce_core.h>

namespace exception
{

/** Base of every failure the program itself detects.

    Holds the message and the call stack captured when the object was made, so
    the error handler can show the one and log both.
*/
class KovraException : public std::exception
{
public:
    explicit KovraException (const juce::String& message);
    KovraException (const KovraException&) = default;
    KovraException (KovraException&& other) noexcept;
    KovraException& operator= (const KovraException&) = default;
    KovraException& operator= (KovraException&&) noexcept;
    ~KovraException() override = default;

    const char* what() const noexcept override;

    const juce::String& getMessage() const noexcept { return message; }
    const juce::String& getBacktrace() const noexcept { return backtrace; }

protected:
    juce::String message;
    juce::String backtrace;
};

} // namespace exception
