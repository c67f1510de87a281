/*
 * Finds a language's embedded strings by id, installs them as the process-wide translations and
 * writes the id to the user settings. Range checks and display names rely on the ids being
 * consecutive, while the strings are searched for by id, so that a language may have a name but no
 * strings.
 */
#include "ui/languages/LanguageManager.h"

#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "ui/languages/LanguageTable.h"

#include <algorithm>

namespace
{
constexpr int firstLanguageId = language_ids::english;
constexpr int lastLanguageId = language_ids::japanese;

juce::PropertiesFile* userSettings()
{
    settings::SharedSettings holder;
    return holder->getUserSettings();
}

std::unique_ptr<juce::LocalisedStrings> loadTranslations (int id)
{
    const auto& table = languageTable();
    const auto found = std::find_if (table.begin(), table.end(),
                                     [id] (const LanguageInfo& entry) { return entry.id == id; });

    if (found == table.end() || found->translationText == nullptr)
        return {};

    const auto text = juce::String::fromUTF8 (found->translationText, found->size);
    // The false makes keys case-sensitive: a text is translated only if it matches its key
    // exactly.
    return std::make_unique<juce::LocalisedStrings> (text, false);
}
} // namespace

LanguageManager::LanguageManager()
    : currentLanguageId (language_ids::english),
      displayNames{juce::String ("English"), juce::String (juce::CharPointer_UTF8 ("Espa\xc3\xb1ol")),
                   juce::String (juce::CharPointer_UTF8 ("Fran\xc3\xa7"
                                                         "ais")),
                   juce::String (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"))}
{
    if (auto* file = userSettings())
        currentLanguageId = file->getIntValue (settings_keys::language, language_ids::english);
}

bool LanguageManager::applyLanguage (int id)
{
    if (id < firstLanguageId || id > lastLanguageId)
        return false;

    // JUCE takes ownership of the released object and deletes the previous one. A null, as for
    // English, clears the mappings, so that translate gives back its key.
    juce::LocalisedStrings::setCurrentMappings (loadTranslations (id).release());
    currentLanguageId = id;

    if (auto* file = userSettings())
        file->setValue (settings_keys::language, id);

    return true;
}

juce::String LanguageManager::getDisplayName (int id) const
{
    if (id < firstLanguageId || id > lastLanguageId)
        return "???";

    // Spanish, 1001, gives index 1, so the names must stay in id order.
    return displayNames[(size_t)(id - firstLanguageId)];
}
