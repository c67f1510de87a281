#include "foundation/fonts/ApplicationFonts.h"

#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"

#include <utility>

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

/** The blocks of Japanese text: punctuation, kana, the ideographs and the full- and half-width forms. */
constexpr std::pair<juce::juce_wchar, juce::juce_wchar> japaneseBlocks[] = {
    {0x3000, 0x30ff}, {0x3400, 0x4dbf}, {0x4e00, 0x9fff}, {0xf900, 0xfaff}, {0xff00, 0xffef},
};

bool holdsJapanese (const juce::String& text)
{
    for (auto c = text.getCharPointer(); ! c.isEmpty();)
    {
        const auto character = c.getAndAdvance();

        for (const auto& [first, last] : japaneseBlocks)
            if (character >= first && character <= last)
                return true;
    }

    return false;
}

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

juce::Font ApplicationFonts::getFontShowing (const juce::String& text, const juce::Font& preferred)
{
    if (! holdsJapanese (text))
        return preferred;

    return getMsGothicFont().withHeight (preferred.getHeight());
}

void ApplicationFonts::forgetResolvedFonts()
{
    juce::Typeface::clearTypefaceCache();

    // Each of the framework's drawing calls below keeps the layouts of the last 128 texts it drew, found
    // by the font's name and size and not by the typeface that name stood for: the default font's text
    // would keep the old language's glyph positions. As many other texts drawn push them all out.
    constexpr int keptLayouts = 128;
    juce::Image scratch (juce::Image::ARGB, 1, 1, true);
    juce::Graphics g (scratch);
    const juce::Rectangle<int> area (1, 1);

    for (int i = 0; i <= keptLayouts; ++i)
    {
        const auto text = "forget " + juce::String (i);
        g.drawSingleLineText (text, 0, 0);
        g.drawMultiLineText (text, 0, 0, 1);
        g.drawText (text, area.toFloat(), juce::Justification::left, false);
        g.drawFittedText (text, area, juce::Justification::left, 1);
    }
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
