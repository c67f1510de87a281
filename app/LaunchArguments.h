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

/** Stands for each byte of a text that is not UTF-8 (a file name in another encoding). */
inline constexpr juce::juce_wchar replacementCharacter = 0xfffd;

/** The text with each byte that is not part of a UTF-8 sequence replaced by replacementCharacter;
    UTF-8 text goes unchanged. */
juce::String withInvalidBytesReplaced (const juce::String& text);

/** The parameter text a later start hands to the running instance: the arguments joined as the
    framework joins them, each relative path made absolute against the given working folder first,
    since the running instance would read it against a working folder of its own. The sign-in
    redirect address and absolute paths go unchanged, except for bytes that are not UTF-8. */
juce::String textForRunningInstance (const juce::StringArray& arguments, const juce::File& workingFolder);

/** A later start's parameter text, taken as one value: a sign-in redirect completes the sign-in,
    an existing file is opened, a path that was not UTF-8 text is reported as one that cannot be
    opened, anything else is ignored. */
void handOverToWindow (const juce::String& parameterText, MainWindow& window);

/** Opens, in order, every start argument that names an existing file; everything else is ignored. */
void openStartArguments (const juce::StringArray& arguments, MainWindow& window);

} // namespace launch
