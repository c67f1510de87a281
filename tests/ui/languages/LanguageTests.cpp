/*
 * Follows the interface language from the stored setting to the translated text, and checks the
 * form of the embedded translations. A manager starts with the id found in the user settings;
 * applying a valid id updates the manager, the setting and the process-wide mappings that
 * juce::translate reads, while a refused id leaves them alone. The fixture prepares the settings
 * storage before a test and clears the shared mappings after it, so that one test's language does
 * not leak into the next.
 */
#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "ui/languages/LanguageManager.h"
#include "ui/languages/LanguageTable.h"

namespace
{
class Languages : public ::testing::Test
{
protected:
    void SetUp() override { settings::setUpStorage (*holder); }
    // Passing null deletes the current mappings, after which juce::translate returns its argument
    // unchanged.
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    juce::PropertiesFile& userSettings() { return *holder->getUserSettings(); }
    void storeLanguage (int id) { userSettings().setValue (settings_keys::language, id); }
    // The fallback text tells a missing setting from a stored one: it matches no id, and cast to
    // int it reads as 0.
    juce::var storedLanguage() { return userSettings().getValue (settings_keys::language, "absent"); }

    settings::SharedSettings holder;
};

// Decodes the embedded bytes as UTF-8, taking the length from the table instead of searching for a
// terminator. An id that is not in the table gives an empty string.
juce::String embeddedText (int id)
{
    for (const auto& entry : languageTable())
        if (entry.id == id)
            return juce::String::fromUTF8 (entry.translationText, entry.size);

    return {};
}
} // namespace

TEST_F (Languages, StartsFromTheStoredLanguage)
{
    struct Case
    {
        // Void stands for a setting that is missing altogether.
        juce::var stored;
        int expectedId;
        // UTF-8 bytes, which is why the comparison goes through CharPointer_UTF8 and not the plain
        // char constructor of juce::String, which expects ASCII.
        const char* fileMenu;
        juce::var storedAfterApply;
    };

    // clang-format off
    const Case cases[] = {
        { {},   1000, "File",    1000 },
        { 1001, 1001, "Archivo", 1001 },
        { 1003, 1003, "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab", 1003 },
        { 1002, 1002, "File",    1002 },  // French has no texts: English, but the choice is kept
        { 7,    7,    "File",    7 },     // invalid: English, nothing rewritten
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        // Clears the previous case's language. A refused id installs no mappings, so the case with
        // 7 could otherwise pass or fail on leftovers.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        userSettings().removeValue (settings_keys::language);

        if (! c.stored.isVoid())
            userSettings().setValue (settings_keys::language, c.stored);

        // Created only after the setting is in place, since the stored id is expected before
        // anything is applied.
        LanguageManager manager;
        EXPECT_EQ (manager.getCurrentLanguageId(), c.expectedId);

        // Only 7 is refused, yet the manager goes on reporting it. 1002 is accepted although it
        // has no texts.
        EXPECT_EQ (manager.applyLanguage (manager.getCurrentLanguageId()), c.expectedId != 7);
        EXPECT_EQ (manager.getCurrentLanguageId(), c.expectedId);
        EXPECT_EQ (juce::translate ("File"), juce::String (juce::CharPointer_UTF8 (c.fileMenu)));

        // With no setting at first, this shows that applying the default also writes it: 1000
        // instead of "absent".
        if (c.stored.isVoid())
            EXPECT_EQ (storedLanguage(), c.storedAfterApply);
        else
            EXPECT_EQ ((int)storedLanguage(), (int)c.storedAfterApply);
    }
}

TEST_F (Languages, InvalidIdChangesNothing)
{
    LanguageManager manager;
    ASSERT_TRUE (manager.applyLanguage (1001));

    // 999 and 1004 lie just outside the accepted range of 1000 to 1003. Spanish is in force
    // beforehand, so a silent fall back to English would show up in the translated word.
    for (const auto id : {999, 1004, -1, 0})
    {
        EXPECT_FALSE (manager.applyLanguage (id));
        EXPECT_EQ (manager.getCurrentLanguageId(), 1001);
        EXPECT_EQ ((int)storedLanguage(), 1001);
        EXPECT_EQ (juce::translate ("Cancel"), "Cancelar");
    }

    ASSERT_TRUE (manager.applyLanguage (1000));
    EXPECT_EQ (juce::translate ("Cancel"), "Cancel");
}

TEST_F (Languages, KeysAreCaseSensitive)
{
    LanguageManager manager;
    ASSERT_TRUE (manager.applyLanguage (1001));
    EXPECT_EQ (juce::translate ("Export"), "Exportar");
    // A key without a match comes back as it was given, so equal text here means that the lookup
    // failed.
    EXPECT_EQ (juce::translate ("EXPORT"), "EXPORT");
    EXPECT_EQ (juce::translate ("export"), "export");
}

TEST_F (Languages, NamesAndMenuEntries)
{
    // In the names below, the French literal is split after \xa7 because a hex escape takes in
    // every hex digit that follows and would swallow the "a" of "ais".
    LanguageManager manager;

    // clang-format off
    const std::pair<int, const char*> displayNames[] = {
        { 1000, "English" }, { 1001, "Espa\xc3\xb1ol" }, { 1002, "Fran\xc3\xa7" "ais" },
        { 1003, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e" }, { 999, "???" }, { 1004, "???" },
    };
    // clang-format on

    for (const auto& [id, name] : displayNames)
        EXPECT_EQ (manager.getDisplayName (id), juce::String (juce::CharPointer_UTF8 (name))) << id;

    // Table names are English and cover only languages with a table entry: 1002 has a display name
    // but is "unknown" here, just like the invalid 7.
    EXPECT_EQ (getLanguageTableName (1000), "English");
    EXPECT_EQ (getLanguageTableName (1001), "Spanish");
    EXPECT_EQ (getLanguageTableName (1003), "Japanese");
    EXPECT_EQ (getLanguageTableName (1002), "unknown");
    EXPECT_EQ (getLanguageTableName (7), "unknown");

    // The menu is built with Spanish in force and still leaves out 1002, which has no texts, and
    // shows Spanish under its own name.
    ASSERT_TRUE (manager.applyLanguage (1001));
    const auto entries = getLanguageMenuEntries();
    ASSERT_EQ (entries.size(), 3);
    EXPECT_EQ (entries[0].id, 1000);
    EXPECT_EQ (entries[1].id, 1001);
    EXPECT_EQ (entries[2].id, 1003);
    EXPECT_EQ (entries[1].name, juce::String (juce::CharPointer_UTF8 ("Espa\xc3\xb1ol")));
    EXPECT_EQ (languageTable()[1].name, "Spanish"); // the table itself stays English
}

TEST_F (Languages, EmbeddedTextsHaveTheLocalisedStringsForm)
{
    struct Case
    {
        int id;
        const char* header;
        const char* languageName;
        int countryCount;
    };

    const Case cases[] = {
        {1001,
         "language: Spanish\r\ncountries: AR BO CL CO CR DO EC ES GT HN MX NI PA RE PR PY SV UY VE\r\n\r\n",
         "Spanish", 19},
        {1003, "language: japanese\r\ncountries:  JP\r\n\r\n", "japanese", 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // The ids in the cases must exist in the table, because the result is dereferenced at
        // once.
        const auto& entry = *std::find_if (languageTable().begin(), languageTable().end(),
                                           [&] (const LanguageInfo& e) { return e.id == c.id; });
        ASSERT_NE (entry.translationText, nullptr);
        ASSERT_GT (entry.size, 0);

        const std::string raw (entry.translationText, (size_t)entry.size);
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (raw.data(), (int)raw.size()));
        EXPECT_NE (raw.substr (0, 3), "\xef\xbb\xbf") << "no byte-order mark";
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "starts with" test.
        EXPECT_EQ (raw.rfind (c.header, 0), 0u);

        // Every line ends with CR LF, and every entry line is "key" = "value".
        auto lineCount = 0;
        size_t start = 0;

        for (auto end = raw.find ('\n'); end != std::string::npos; end = raw.find ('\n', start))
        {
            // Guarantees that the character before the line feed belongs to this line. For
            // "ab\r\n" from 0, the feed is at 3, the return at 2, the line is "ab" and the next
            // start is 4.
            ASSERT_GT (end, start);
            EXPECT_EQ (raw[end - 1], '\r') << "line " << lineCount;
            const auto line = raw.substr (start, end - 1 - start);

            // The first three lines are the language, the countries and the blank line after them.
            if (lineCount >= 3)
            {
                EXPECT_TRUE (line.front() == '"' && line.back() == '"' &&
                             line.find ("\" = \"") != std::string::npos)
                    << line;
            }

            start = end + 1;
            ++lineCount;
        }

        EXPECT_EQ (start, raw.size()) << "the last line ends with CR LF too";

        // The false keeps the keys case sensitive.
        const juce::LocalisedStrings strings (embeddedText (c.id), false);
        EXPECT_EQ (strings.getLanguageName(), c.languageName);
        EXPECT_EQ (strings.getCountryCodes().size(), c.countryCount);
        // The mappings are stored by key, so a key that appears twice would also leave this count
        // short.
        EXPECT_EQ (strings.getMappings().size(), lineCount - 3) << "every entry line parses into one mapping";
        EXPECT_NE (strings.translate ("Log in Needed"), "Log in Needed");
    }
}
