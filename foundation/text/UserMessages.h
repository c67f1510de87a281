#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace text
{

/** The texts of the program's own failures that can reach a message box, and how a box shows one.

    A failure's text is written in English, for the error log; the box shows it in the user's language.
    A text of the table is either the whole message or its fixed lead, which a variable part (a path, a
    name, a code) follows after a blank, a colon or a new line: the lead is translated and the variable
    part kept as it is. A text the table does not know was meant for the error log only: the box then
    shows a translated general message, the text itself below it.
*/
class UserMessages
{
public:
    /** Every text of the table, in English as the program writes it. */
    static const std::vector<const char*>& getTexts();

    /** What a box shows for a failure's text. */
    struct Shown
    {
        juce::String message;
        juce::String detail;
    };

    /** The failure's text as a box shows it in the current language. */
    static Shown forBox (const juce::String& failureText);

    /** The message shown above a text the table does not know. */
    static constexpr const char* generalMessage =
        "An error occurred. If this continues, please contact support.";

    UserMessages() = delete;
};

} // namespace text
