/*
 * Ties each language id to its English name and embedded strings in one table, from which the name
 * lookup and the menu entries are served.
 */
#include "ui/languages/LanguageTable.h"

#include <BinaryData.h>
#include <algorithm>

const std::array<LanguageInfo, 3>& languageTable()
{
    // Built on the first call and kept until the program ends, so references to it stay valid.
    static const std::array<LanguageInfo, 3> table{{
        {language_ids::english, "English", nullptr, 0},
        {language_ids::spanish, "Spanish", BinaryData::spanish_txt, BinaryData::spanish_txtSize},
        {language_ids::japanese, "Japanese", BinaryData::japanese_txt, BinaryData::japanese_txtSize},
    }};

    return table;
}

juce::String getLanguageTableName (int id)
{
    const auto& table = languageTable();
    const auto found = std::find_if (table.begin(), table.end(),
                                     [id] (const LanguageInfo& entry) { return entry.id == id; });

    return found != table.end() ? found->name : juce::String ("unknown");
}

juce::Array<LanguageInfo> getLanguageMenuEntries()
{
    juce::Array<LanguageInfo> entries;

    // Each entry is a copy: the table must keep the English name, which is the translation key.
    for (auto entry : languageTable())
    {
        entry.name = juce::translate (entry.name);
        entries.add (entry);
    }

    return entries;
}
