#include "foundation/fonts/ApplicationFonts.h"

#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"

namespace
{
struct FamilyReplacement
{
    const char* designFamily;
    const char* installedFamily;
};

// Packages fonts-liberation2 and fonts-ipafont-gothic.
constexpr FamilyReplacement familyReplacements[] = {
    {"Arial", "Liberation Sans"},
    {"MS Gothic", "IPAGothic"},
};

constexpr int englishLanguage = 1000;
constexpr int japaneseLanguage = 1003;
constexpr float applicationFontHeight = 18.0f;
} // namespace

JUCE_IMPLEMENT_SINGLETON (ApplicationFonts)

ApplicationFonts::ApplicationFonts()
    : arialFont (makeSystemFont ("Arial")), msGothicFont (makeSystemFont ("MS Gothic"))
{
}

ApplicationFonts::~ApplicationFonts()
{
    clearSingletonInstance();
}

juce::String ApplicationFonts::resolveFamily (const juce::String& designFamily)
{
    for (const auto& replacement : familyReplacements)
        if (designFamily == replacement.designFamily)
            return replacement.installedFamily;

    return designFamily;
}

juce::Font ApplicationFonts::makeSystemFont (const juce::String& designFamily)
{
    const juce::Font request (resolveFamily (designFamily), applicationFontHeight, juce::Font::plain);
    return juce::Font (juce::Typeface::createSystemTypefaceFor (request));
}

juce::Font ApplicationFonts::getArialFont()
{
    return getInstance()->arialFont;
}

juce::Font ApplicationFonts::getMsGothicFont()
{
    return getInstance()->msGothicFont;
}

bool isJapaneseLanguage()
{
    settings::SharedSettings properties;

    // Before the application has named its settings file there is nothing to
    // read, and asking for it would make a file without a name.
    if (properties->getStorageParameters().applicationName.isEmpty())
        return false;

    auto* settings = properties->getUserSettings();
    return settings != nullptr &&
           settings->getIntValue (settings_keys::language, englishLanguage) == japaneseLanguage;
}

juce::Font getApplicationFont()
{
    return ApplicationFonts::getArialFont().withHeight (applicationFontHeight);
}
