#include "app/LaunchArguments.h"

#include "app/MainWindow.h"

namespace launch
{

juce::String withoutSurroundingQuotes (const juce::String& text)
{
    auto start = text.getCharPointer();

    while (*start == '"')
        ++start;

    auto end = text.getCharPointer().findTerminatingNull();

    while (end > start && *(end - 1) == '"')
        --end;

    return juce::String (start, end);
}

bool isSignInCallback (const juce::String& text)
{
    return text.startsWith (signInRedirectAddress);
}

std::optional<juce::File> existingFileNamedBy (const juce::String& text)
{
    if (text.isEmpty())
        return std::nullopt;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (text);

    if (! file.existsAsFile())
        return std::nullopt;

    return file;
}

juce::String textForRunningInstance (const juce::StringArray& arguments, const juce::File& workingFolder)
{
    juce::StringArray parts;

    for (const auto& argument : arguments)
    {
        const auto text = withoutSurroundingQuotes (argument);
        const auto isPath =
            text.isNotEmpty() && ! isSignInCallback (text) && ! juce::File::isAbsolutePath (text);
        const auto part = isPath ? workingFolder.getChildFile (text).getFullPathName() : argument;

        // The running instance takes off the quotes that keep a path with blanks in one piece.
        parts.add (part.containsChar (' ') && ! part.isQuotedString() ? part.quoted() : part);
    }

    return parts.joinIntoString (" ");
}

void handOverToWindow (const juce::String& parameterText, MainWindow& window)
{
    const auto text = withoutSurroundingQuotes (parameterText);

    if (isSignInCallback (text))
        window.handleSignInCallback (text);
    else if (const auto file = existingFileNamedBy (text))
        window.openProject (*file);
}

void openStartArguments (const juce::StringArray& arguments, MainWindow& window)
{
    for (const auto& argument : arguments)
        if (const auto file = existingFileNamedBy (argument))
            window.openProject (*file);
}

} // namespace launch
