#pragma once

#include "foundation/text/MessageText.h"
#include <exception>

#include <juce_core/juce_core.h>

namespace exception
{

/** Base of every failure the program itself detects.

    Holds the message and the call stack captured when the object was made, so
    the error handler can show the one and log both. A failure the user is told of
    carries its message as a text of its own (text::MessageText), which a box shows
    in the user's language; one made from a plain text was meant for the error log.
*/
class KovraException : public std::exception
{
public:
    explicit KovraException (const juce::String& message);
    explicit KovraException (const text::MessageText& userMessage);
    KovraException (const KovraException&) = default;
    KovraException (KovraException&& other) noexcept;
    KovraException& operator= (const KovraException&) = default;
    KovraException& operator= (KovraException&&) noexcept;
    ~KovraException() override = default;

    const char* what() const noexcept override;

    const juce::String& getMessage() const noexcept { return message; }
    const juce::String& getBacktrace() const noexcept { return backtrace; }

    /** The message as the user is told it; empty for a failure meant for the error log only. */
    const text::MessageText& getUserMessage() const noexcept { return userMessage; }

protected:
    juce::String message;
    juce::String backtrace;
    text::MessageText userMessage;
};

} // namespace exception
