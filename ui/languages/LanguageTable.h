#pragma once

#include "ui/languages/LanguageInfo.h"

#include <array>

/** Language ids as stored in the "language" setting. */
namespace language_ids
{
constexpr int english = 1000;
constexpr int spanish = 1001;
constexpr int french = 1002;
constexpr int japanese = 1003;
} // namespace language_ids

/** The languages the program carries, in menu order: English, Spanish, Japanese.
    French has an id and a display name but no texts, so it is not listed.
*/
const std::array<LanguageInfo, 3>& languageTable();

/** The English name of a listed language, "unknown" for any other id. */
juce::String getLanguageTableName (int id);

/** Copies of the table entries in table order, each name passed through the translation lookup. */
juce::Array<LanguageInfo> getLanguageMenuEntries();
