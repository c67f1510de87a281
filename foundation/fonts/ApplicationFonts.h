#pragma once

#include <juce_graphics/juce_graphics.h>

/** The user-interface fonts shared by the whole program.

    The fonts are made on first use, never during static initialisation: the
    system typeface list is a framework object that does not exist before the
    framework starts. They are released with the framework's other
    deleted-at-shutdown objects and made again if asked for after that.

    The design names Windows families; this platform ships metric-compatible
    replacements under other names, and the framework matches family names
    exactly, so every family goes through resolveFamily first.
*/
class ApplicationFonts : private juce::DeletedAtShutdown
{
public:
    ApplicationFonts();
    ~ApplicationFonts() override;

    /** The family installed on this platform for a family the design names. */
    static juce::String resolveFamily (const juce::String& designFamily);

    /** The shared user-interface text font (height as stored: 14). */
    static juce::Font getArialFont();

    /** The shared font of Japanese menus (height as stored: 14). */
    static juce::Font getMsGothicFont();

    /** The given font when it can draw the text, else MS Gothic at the given font's height: the
        platform draws no glyph from another font in place of a missing one, and of the program's
        fonts only MS Gothic has the Japanese ones. */
    static juce::Font getFontShowing (const juce::String& text, const juce::Font& preferred);

    /** Makes the framework resolve its fonts anew, as at a start in the language now chosen: it keeps
        the typefaces it resolved, and the layouts of the texts it drew last, by a font's name. */
    static void forgetResolvedFonts();

    JUCE_DECLARE_SINGLETON (ApplicationFonts, false)

private:
    static juce::Font makeSystemFont (const juce::String& designFamily);

    juce::Font arialFont;
    juce::Font msGothicFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApplicationFonts)
};

/** True when the user-interface language setting is Japanese. */
bool isJapaneseLanguage();

/** The font of all user-interface text: Arial, height 18, in every language. */
juce::Font getApplicationFont();
