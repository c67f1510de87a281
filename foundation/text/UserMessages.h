#pragma once

#include <exception>
#include <juce_core/juce_core.h>

namespace text
{

/** How a box tells the user of a failure.

    A failure the user is meant to read carries its message as a text::MessageText: the box shows it in
    the user's language, its values (a path, a name, a code) as they are. A failure that carries none was
    written for the error log: the box shows a translated general message, the failure's own text below it.
*/
class UserMessages
{
public:
    /** What a box shows for a failure. */
    struct Shown
    {
        juce::String message;
        juce::String detail;
    };

    /** The failure as a box shows it in the current language. */
    static Shown forBox (const std::exception& failure);

    /** The message shown above a text meant for the error log. */
    static constexpr const char* generalMessage =
        "An error occurred. If this continues, please contact support.";

    UserMessages() = delete;
};

} // namespace text
