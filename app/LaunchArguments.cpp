/*
 * Turns command-line texts into actions on the main window. A first start goes through
 * openStartArguments(), which looks at each argument separately. A later start packs its arguments
 * into one text with textForRunningInstance(), and the running instance unpacks that text in
 * handOverToWindow().
 */
#include "app/LaunchArguments.h"

#include "app/MainWindow.h"
#include "foundation/errors/ErrorHandler.h"
#include "foundation/exceptions/Exceptions.h"
#include "model/ProjectFile.h"

namespace launch
{

namespace
{
void reportUnrepresentablePath()
{
    const exception::ProjectModelCreation failure (model::ProjectFile::unrepresentablePath());
    error_handler::ErrorHandler::getInstance().showFailure (failure);
}
} // namespace

juce::String withoutSurroundingQuotes (const juce::String& text)
{
    auto start = text.getCharPointer();

    while (*start == '"')
        ++start;

    auto end = text.getCharPointer().findTerminatingNull();

    // The end stops at the start, so a text made of nothing but quotes gives an empty string.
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

    // An absolute path replaces the working folder here, so both kinds of name take the same
    // route.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (text);

    if (! file.existsAsFile())
        return std::nullopt;

    return file;
}

juce::String withInvalidBytesReplaced (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto size = (int)text.getNumBytesAsUTF8();

    if (juce::CharPointer_UTF8::isValidString (bytes, size))
        return text;

    juce::String result;

    for (int i = 0; i < size;)
    {
        const auto lead = (unsigned char)bytes[i];
        // The lead byte tells the length of its sequence: 0x41 gives 1, 0xc3 gives 2 and 0xe2
        // gives 3. Values from 0x80 to 0xbf only continue a sequence, so they give 0 and are
        // replaced.
        const auto length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;

        if (length > 0 && i + length <= size && juce::CharPointer_UTF8::isValidString (bytes + i, length))
        {
            result += juce::String::fromUTF8 (bytes + i, length);
            i += length;
        }
        else
        {
            // Only one byte is skipped, so valid text after a bad byte survives. For the bytes
            // 0x61 0xe9 0x62, 0xe9 asks for three bytes where two are left; it is replaced, and
            // 0x62 is kept.
            result += juce::String::charToString (replacementCharacter);
            ++i;
        }
    }

    return result;
}

juce::String textForRunningInstance (const juce::StringArray& arguments, const juce::File& workingFolder)
{
    juce::StringArray parts;

    for (const auto& argument : arguments)
    {
        // The running instance takes only UTF-8 text; a name in another encoding still arrives,
        // recognisably, so that it can say why it cannot open it.
        const auto text = withoutSurroundingQuotes (withInvalidBytesReplaced (argument));
        // The test looks at the text without quotes, since a quoted absolute path would otherwise
        // pass for a relative one.
        const auto isPath =
            text.isNotEmpty() && ! isSignInCallback (text) && ! juce::File::isAbsolutePath (text);
        const auto part = isPath ? workingFolder.getChildFile (text).getFullPathName()
                                 : withInvalidBytesReplaced (argument);

        // The running instance takes off the quotes that keep a path with blanks in one piece.
        parts.add (part.containsChar (' ') && ! part.isQuotedString() ? part.quoted() : part);
    }

    return parts.joinIntoString (" ");
}

void handOverToWindow (const juce::String& parameterText, MainWindow& window)
{
    const auto text = withoutSurroundingQuotes (parameterText);

    // The order matters: a file that exists is opened even when its name really contains the
    // replacement character, and the report is left for names that lead nowhere.
    if (isSignInCallback (text))
        window.handleSignInCallback (text);
    else if (const auto file = existingFileNamedBy (text))
        window.openProject (*file);
    else if (text.containsChar (replacementCharacter))
        reportUnrepresentablePath();
}

void openStartArguments (const juce::StringArray& arguments, MainWindow& window)
{
    // Arguments are used as they come, without taking off quotes.
    for (const auto& argument : arguments)
        if (const auto file = existingFileNamedBy (argument))
            window.openProject (*file);
}

} // namespace launch
