#include "foundation/text/UserMessages.h"
#include "ui/languages/LanguageTable.h"

#include <gtest/gtest.h>
#include <memory>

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

class UserMessagesTest : public ::testing::Test
{
protected:
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};
} // namespace

// Every text that can reach a message box is held by both translation files.
TEST_F (UserMessagesTest, BothTranslationFilesHoldEveryTextThatCanReachABox)
{
    std::vector<const char*> texts = text::UserMessages::getTexts();
    texts.push_back (text::UserMessages::generalMessage);
    texts.insert (texts.end(), std::begin (textFieldMenu), std::end (textFieldMenu));

    for (const auto language : {1001, 1003})
    {
        const auto strings = translationsOf (language);
        ASSERT_NE (strings, nullptr);

        for (const auto* text : texts)
            EXPECT_NE (strings->translate (text, {}), juce::String()) << language << ": " << text;
    }
}

// The fixed part of a message is translated and its variable part (a path, a code) kept as it is; a text
// written for the error log only is shown under a translated general message.
TEST_F (UserMessagesTest, ABoxShowsTheTranslatedTextAndKeepsItsVariablePart)
{
    juce::LocalisedStrings::setCurrentMappings (translationsOf (1001).release());

    const struct
    {
        const char* failure;
        const char* message;
        const char* detail;
    } cases[] = {
        {"Corrupted save file",
         "Archivo guardado da\xc3\xb1"
         "ado",
         ""},
        {"No such file : /home/ana/Canci\xc3\xb3n : 2.wav",
         "No existe el archivo : /home/ana/Canci\xc3\xb3n : 2.wav", ""},
        {"Error uploading file\n HTPP response : 403", "Error al subir el archivo\n Respuesta HTTP : 403",
         ""},
        {"Error uploading file : no presigned url returned",
         "Error al subir el archivo: el servidor no devolvi\xc3\xb3 una direcci\xc3\xb3n de subida", ""},
        {"Processing request failed with code 502",
         "La solicitud de procesamiento fall\xc3\xb3 con el c\xc3\xb3"
         "digo 502",
         ""},
        {"Unable to open save filed",
         "Se produjo un error. Si el problema contin\xc3\xba"
         "a, p\xc3\xb3ngase en contacto "
         "con el soporte.",
         "Unable to open save filed"},
        {"/home/ana/lost.wav",
         "Se produjo un error. Si el problema contin\xc3\xba"
         "a, p\xc3\xb3ngase en contacto con el "
         "soporte.",
         "/home/ana/lost.wav"},
    };

    for (const auto& c : cases)
    {
        const auto shown = text::UserMessages::forBox (juce::String::fromUTF8 (c.failure));
        EXPECT_EQ (shown.message, juce::String::fromUTF8 (c.message)) << c.failure;
        EXPECT_EQ (shown.detail, juce::String::fromUTF8 (c.detail)) << c.failure;
    }
}
