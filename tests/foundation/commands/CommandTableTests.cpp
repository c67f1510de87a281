/*
 * Checks the command table and the two ways into it: findCommand, which looks an entry up by id,
 * and fillCommandInfo, which fills JUCE's command info for an id. The first test walks the table
 * itself, while the text, key and translation tests go through infoFor. JUCE keeps the current
 * translations for the whole process, so the test that needs them installs them through a scoped
 * object, and the others expect the untranslated English.
 */
#include <gtest/gtest.h>

#include "foundation/commands/CommandIDs.h"

using namespace command_manager;

namespace
{
/** Installs translations for the duration of a test. */
struct ScopedTranslations
{
    explicit ScopedTranslations (const juce::String& text)
    {
        // JUCE takes ownership of the new object and deletes it when the mappings are replaced, so
        // it must not be deleted here. The false keeps the lookup of keys case-sensitive.
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (text, false));
    }
    // Null removes and deletes the installed mappings, so later tests see the source texts again.
    ~ScopedTranslations() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

juce::ApplicationCommandInfo infoFor (juce::CommandID id)
{
    juce::ApplicationCommandInfo info (id);
    fillCommandInfo (id, info);
    return info;
}
} // namespace

TEST (CommandTable, CoversEveryIdOnceInOrderWithTheGapAt0x30021)
{
    std::vector<juce::CommandID> expected;
    // Both ends are included: 0x30000 to 0x3002C is 45 ids, and leaving out 0x30021 gives 44
    // expected entries.
    for (juce::CommandID id = 0x30000; id <= 0x3002C; ++id)
        if (id != 0x30021)
            expected.push_back (id);

    std::vector<juce::CommandID> actual;
    for (const auto& entry : commandTable)
    {
        actual.push_back (entry.id);
        EXPECT_FALSE (juce::String (entry.shortName).isEmpty()) << entry.id;
    }

    // Comparing whole vectors catches a missing, extra, repeated or misplaced entry in one check.
    EXPECT_EQ (actual, expected);
    EXPECT_EQ (findCommand (0x30021), nullptr);
    EXPECT_STREQ (findCommand (CommandIDs::refreshHomePage)->shortName, "Refresh Home Page");
}

TEST (CommandTable, InfoCarriesTextsKeysAndHiddenFlag)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;

    struct Case
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        const char* category;
        std::vector<juce::KeyPress> keys;
        bool hidden;
    };

    // The rows cover the combinations that differ: a description unlike the name or empty, no key,
    // one key or two, and hidden or shown. A text character of 0 in a KeyPress matches any
    // character, so key code and modifiers decide.
    const Case cases[] = {
        {CommandIDs::openProject,
         "Open...",
         "Open a project",
         "File",
         {juce::KeyPress ('o', ctrl, 0)},
         false},
        {CommandIDs::importAudioFile,
         "Import File...",
         "Import an audio file",
         "File",
         {juce::KeyPress ('i', ctrl, 0), juce::KeyPress ('n', ctrl, 0)},
         false},
        {CommandIDs::saveProjectAs,
         "Save As...",
         "Save project as",
         "File",
         {juce::KeyPress ('s', ctrl | juce::ModifierKeys::shiftModifier, 0)},
         false},
        {CommandIDs::playheadReturnOnStop,
         "Playhead Return On Stop",
         "Playhead Return On Stop",
         "Options",
         {juce::KeyPress ('n')},
         false},
        {CommandIDs::algorithmAdvanced, "Advanced", "", "Options", {}, false},
        {CommandIDs::zoomToSelection,
         "Zoom To Selection",
         "Zoom To Selection",
         "View",
         {juce::KeyPress ('l', juce::ModifierKeys::altModifier, 0)},
         false},
        {CommandIDs::moveRight, "Move Right", "Move Right", "View", {juce::KeyPress ('y')}, false},
        {CommandIDs::reportIssue, "Report an issue...", "Report an issue...", "Help", {}, true},
        {CommandIDs::showAbout, "About KOVRA ZADER", "About KOVRA ZADER", "Help", {}, false},
        {CommandIDs::checkForUpdates, "Check for updates...", "Check for updates...", "File", {}, false},
        {CommandIDs::logOut, "Log Out", "Log Out", "File", {}, true},
        {CommandIDs::useInsidersBServers, "Insiders B", "Use insiders B servers", "Server", {}, false},
        {CommandIDs::useProdHomePage, "Prod", "Use prod home page", "HomePage", {}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto info = infoFor (c.id);
        EXPECT_EQ (info.shortName, juce::String (c.name));
        EXPECT_EQ (info.description, juce::String (c.description));
        EXPECT_EQ (info.categoryName, juce::String (c.category));
        // Order counts here: for importAudioFile the key with 'i' must come before the one with
        // 'n'.
        EXPECT_EQ (std::vector<juce::KeyPress> (info.defaultKeypresses.begin(), info.defaultKeypresses.end()),
                   c.keys);
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::hiddenFromKeyEditor) != 0, c.hidden);
    }
}

TEST (CommandTable, TranslatesAllButServerAndHomePageTexts)
{
    // The "Testing" texts are given translations on purpose: only then does their staying English
    // show that the translation step is skipped, not that no entry was found.
    const ScopedTranslations spanish ("language: Spanish\n"
                                      "\"Open...\" = \"Abrir...\"\n"
                                      "\"File\" = \"Archivo\"\n"
                                      "\"Testing\" = \"Pruebas\"\n"
                                      "\"Use testing servers\" = \"Usar servidores de prueba\"\n"
                                      "\"Use testing home page\" = \"Usar pagina de prueba\"\n");

    const auto open = infoFor (CommandIDs::openProject);
    EXPECT_EQ (open.shortName, "Abrir...");
    EXPECT_EQ (open.categoryName, "Archivo");
    EXPECT_EQ (open.description, "Open a project"); // no translation: unchanged

    for (auto id : {CommandIDs::useTestingServers, CommandIDs::useTestingHomePage})
    {
        const auto developerOnly = infoFor (id);
        EXPECT_EQ (developerOnly.shortName, "Testing");
        // A translated description would begin with "Usar", so the prefix is enough for both ids.
        EXPECT_TRUE (developerOnly.description.startsWith ("Use testing"));
    }
}

TEST (CommandTable, UnknownIdLeavesInfoUntouched)
{
    // Uses the gap in the id range, so there is no entry to copy from and the freshly built info
    // must keep its empty fields.
    juce::ApplicationCommandInfo info (0x30021);
    fillCommandInfo (0x30021, info);
    EXPECT_TRUE (info.shortName.isEmpty());
    EXPECT_TRUE (info.defaultKeypresses.isEmpty());
}
