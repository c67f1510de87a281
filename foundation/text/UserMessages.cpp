#include "foundation/text/UserMessages.h"

#include <optional>

namespace text
{

namespace
{
/** Whole messages, then leads (the texts before a variable part). Kept in both translation files. */
const std::vector<const char*> texts{
    // Making, opening and changing a project
    "Unable to create project due to file error",
    "Audio sources longer than 30min are not supported",
    "Unable to create project because unable to create project's ressources directory",
    "Unable to create project because unable to copy source file to project's ressources directory",
    "Unable to open save file",
    "Unable to open save file : a name in its path is not UTF-8 text",
    "Cannot load project, could not find original source",
    "Corrupted save file",
    "Cannot load project, audio sources longer than 30min are no longer supported",
    "Unable to load new source file into project",
    "Project aborting separation request due to engine error",
    "Unable to create separation due to file error",
    "Unable to create separation due to xml error",
    "File is too long",
    "No such file",
    "Cannot create reader for",
    "Cannot create folder",
    "Unsafe temporary folder",
    "Unable to create a working folder for this session in",
    "Cannot initialize vesp filter",

    // Separations on the service
    "Error uploading file",
    "Error uploading file : cannot read the source file",
    "Error uploading file : no presigned url returned",
    "Error uploading file : unsafe presigned url returned",
    "HTPP response",
    "Failed to send processing request : server error on",
    "Processing request failed with code",
    "Processing request returned no valid job address",
    "Separation canceled, exceeded the maximum attempt of connection to the server at",
    "Separation server indicates a failure on the separation process.",
    "Server failed to save the result file",
    "Can't download from an unsafe address",
    "Can't reach server for download",
    "Can't reach server at",
    "Failed to download",
    "Download stopped at",
    "SeparationThread unable to create ressource directory to store result",
    "SeparationThread unable to store result",

    // Signing in
    "The sign-in answer came to an unexpected address",
    "No sign-in is in progress",
};

/** The longest text of the table that the line starts with, followed by nothing or by something other
    than a letter or digit: the variable part. */
juce::String leadOf (const juce::String& line)
{
    juce::String longest;

    for (const auto* known : texts)
    {
        const juce::String lead (known);

        if (lead.length() > longest.length() && line.startsWith (lead) &&
            ! juce::CharacterFunctions::isLetterOrDigit (line[lead.length()]))
            longest = lead;
    }

    return longest;
}

/** The line in the current language; nothing when the table does not know it. */
std::optional<juce::String> translateLine (const juce::String& line)
{
    const auto text = line.trimStart();
    const auto indent = line.substring (0, line.length() - text.length());

    if (text.isEmpty())
        return line;

    if (const auto lead = leadOf (text); lead.isNotEmpty())
        return indent + juce::translate (lead) + text.substring (lead.length());

    return std::nullopt;
}
} // namespace

const std::vector<const char*>& UserMessages::getTexts()
{
    return texts;
}

UserMessages::Shown UserMessages::forBox (const juce::String& failureText)
{
    juce::StringArray shown;

    for (const auto& line : juce::StringArray::fromLines (failureText))
    {
        const auto translated = translateLine (line);

        if (! translated.has_value())
            return {juce::translate (generalMessage), failureText};

        shown.add (*translated);
    }

    return {shown.joinIntoString ("\n"), {}};
}

} // namespace text
