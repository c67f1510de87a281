#pragma once

#include <array>
#include <juce_core/juce_core.h>

/** Keeps the interface language: installs its translations and remembers it in the settings.

    The saved language is read when the manager is made but only takes effect
    through applyLanguage; texts already shown keep their language until the
    controls holding them are made again.
*/
class LanguageManager final
{
public:
    /** Takes the current id from the "language" setting (English when there is none). */
    LanguageManager();

    /** Installs the translations of a language id from 1000 to 1003 and saves the choice.
        Any other id changes nothing and gives false. An id without texts (French) gives English
        texts but is still kept and saved.
    */
    bool applyLanguage (int id);

    int getCurrentLanguageId() const noexcept { return currentLanguageId; }

    /** The language's own name for ids 1000 to 1003, "???" for others; never translated. */
    juce::String getDisplayName (int id) const;

private:
    int currentLanguageId;
    const std::array<juce::String, 4> displayNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LanguageManager)
};
