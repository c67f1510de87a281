#pragma once

#include <juce_core/juce_core.h>
#include <optional>

class MainWindow;

/** What the program does with the texts it is started with. */
namespace launch
{

/** The address the identity provider sends the browser back to after a sign-in. */
inline constexpr const char* signInRedirectAddress = "kovra4stems://auth/callback";

/** The text without the double quotes at either end (all of them); nothing else is touched. */
juce::String withoutSurroundingQuotes (const juce::String& text);

/** True when the text starts with the sign-in redirect address, letter case included. */
bool isSignInCallback (const juce::String& text);

/** The existing file (not a folder) the text names, relative names taken from the working folder. */
std::optional<juce::File> existingFileNamedBy (const juce::String& text);

/** A later start's parameter text, taken as one value: a sign-in redirect completes the sign-in,
    an existing file is opened, anything else is ignored. */
void handOverToWindow (const juce::String& parameterText, MainWindow& window);

/** Opens, in order, every start argument that names an existing file; everything else is ignored. */
void openStartArguments (const juce::StringArray& arguments, MainWindow& window);

} // namespace launch
