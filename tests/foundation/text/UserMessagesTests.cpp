#include "foundation/exceptions/Exceptions.h"
#include "foundation/text/UserMessages.h"
#include "ui/languages/LanguageTable.h"

#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <stdexcept>

namespace
{
std::unique_ptr<juce::LocalisedStrings> translationsOf (int languageId)
{
    for (const auto& entry : languageTable())
        if (entry.id == languageId && entry.translationText != nullptr)
            return std::make_unique<juce::LocalisedStrings> (
                juce::String::fromUTF8 (entry.translationText, entry.size), false);

    return {};
}

/** The framework's texts that the program shows: the context menu of every text field. */
const char* const textFieldMenu[] = {"Cut", "Copy", "Paste", "Delete", "Select All", "Undo", "Redo"};

/** The folders of the program's own code. */
const char* const codeFolders[] = {"foundation", "model", "audio", "export",   "service",
                                   "ui",         "views", "app",   "selfcheck"};

/** The text of a C++ string literal's body: its escapes read. */
juce::String unescape (const std::string& body)
{
    std::string text;

    for (size_t i = 0; i < body.size(); ++i)
    {
        if (body[i] != '\\' || i + 1 == body.size())
        {
            text += body[i];
            continue;
        }

        const auto escaped = body[++i];

        if (escaped == 'n')
            text += '\n';
        else if (escaped == 'x')
        {
            const auto digits = body.substr (i + 1, 2);
            text += (char)std::stoi (digits, nullptr, 16);
            i += 2;
        }
        else
            text += escaped;
    }

    return juce::String::fromUTF8 (text.c_str());
}

/** Every text the code hands to the translation or makes a message of: the literal (adjacent literals
    joined) given to TRANS, juce::translate or text::MessageText, in every source file of the program. */
juce::StringArray textsInTheCode()
{
    const std::regex call (R"re((?:TRANS|translate|MessageText)\s*[({]\s*((?:"(?:[^"\\]|\\.)*"\s*)+))re");
    const std::regex literal (R"re("((?:[^"\\]|\\.)*)")re");
    const juce::File root = juce::File (KZ_TEST_SOURCE_DIR).getParentDirectory();
    juce::StringArray texts;

    for (const auto* folder : codeFolders)
        for (const auto& file :
             root.getChildFile (folder).findChildFiles (juce::File::findFiles, true, "*.cpp;*.h"))
        {
            const auto code = file.loadFileAsString().toStdString();

            for (std::sregex_iterator found (code.begin(), code.end(), call), end; found != end; ++found)
            {
                const auto literals = (*found)[1].str();
                std::string joined;

                for (std::sregex_iterator part (literals.begin(), literals.end(), literal);
                     part != std::sregex_iterator(); ++part)
                    joined += (*part)[1].str();

                texts.addIfNotAlreadyThere (unescape (joined));
            }
        }

    return texts;
}

class UserMessagesTest : public ::testing::Test
{
protected:
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};
} // namespace

// Every text the code translates or makes a message of, found in the code itself, is held by both
// translation files: a new message whose translation was forgotten fails here.
TEST_F (UserMessagesTest, BothTranslationFilesHoldEveryTextOfTheCode)
{
    auto texts = textsInTheCode();
    ASSERT_TRUE (texts.contains ("No such file : %1")) << "the code's texts were not found";
    ASSERT_TRUE (texts.contains ("ERROR export"));
    texts.add (text::UserMessages::generalMessage);

    for (const auto* item : textFieldMenu)
        texts.add (item);

    for (const auto language : {1001, 1003})
    {
        const auto strings = translationsOf (language);
        ASSERT_NE (strings, nullptr);

        for (const auto& text : texts)
            EXPECT_NE (strings->translate (text, {}), juce::String()) << language << ": " << text;
    }
}

// A failure's message is translated as a whole, and only its values (a path, a number, a code) are kept as
// they are; a failure meant for the error log is shown under a translated general message.
TEST_F (UserMessagesTest, ABoxShowsTheWholeMessageTranslatedWithItsValues)
{
    juce::LocalisedStrings::setCurrentMappings (translationsOf (1001).release());
    const juce::String general = juce::String::fromUTF8 ("Se produjo un error. Si el problema contin\xc3\xba"
                                                         "a, p\xc3\xb3ngase en contacto con el soporte.");
    const exception::FileSystem missing (
        text::MessageText ("No such file : %1", {juce::String::fromUTF8 ("/home/ana/Canci\xc3\xb3n %2.wav")}),
        0);
    const exception::SeparationThreadUploadFailed refused (text::MessageText ("Error uploading file"), 403);
    const exception::SeparationThreadUploadFailed unreachable (
        text::MessageText ("Error uploading file : failed curl request with code %1", {"7"}), -1);
    const exception::SeparationThreadDownloadFailed stopped (
        text::MessageText ("Failed to download %1 ", {"/tmp/voice.wav"})
            .withLine (text::MessageText ("Download stopped at %1 bytes over %2", {"1200", "5000"})));
    const exception::FileSystem unsafe (
        text::MessageText ("Unsafe temporary folder : %1 (owned by another user)", {"/tmp/kz"}), 3);
    const exception::KovraException forTheLog ("Unable to open save filed");
    const std::runtime_error foreign ("/home/ana/lost.wav");

    const struct
    {
        const std::exception& failure;
        const char* message;
        juce::String detail;
    } cases[] = {
        {missing, "No existe el archivo : /home/ana/Canci\xc3\xb3n %2.wav", {}},
        {refused, "Error al subir el archivo\nRespuesta HTTP : 403", {}},
        {unreachable,
         "Error al subir el archivo: la solicitud de curl fall\xc3\xb3 con el c\xc3\xb3"
         "digo 7",
         {}},
        {stopped, "No se pudo descargar /tmp/voice.wav \nLa descarga se detuvo en 1200 bytes de 5000", {}},
        {unsafe, "Carpeta temporal no segura : /tmp/kz (pertenece a otro usuario)", {}},
        {forTheLog, nullptr, "Unable to open save filed"},
        {foreign, nullptr, "/home/ana/lost.wav"},
    };

    for (const auto& c : cases)
    {
        const auto shown = text::UserMessages::forBox (c.failure);
        EXPECT_EQ (shown.message, c.message != nullptr ? juce::String::fromUTF8 (c.message) : general)
            << c.failure.what();
        EXPECT_EQ (shown.detail, c.detail) << c.failure.what();
    }

    // The English keeps the form the error log has always had.
    EXPECT_STREQ (refused.what(), "Error uploading file\n HTPP response : 403");
    EXPECT_STREQ (stopped.what(),
                  "Failed to download /tmp/voice.wav \nDownload stopped at 1200 bytes over 5000");
}
