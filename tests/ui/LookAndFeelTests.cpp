#include "foundation/fonts/ApplicationFonts.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "ui/LookAndFeelKovraStems.h"
#include "ui/languages/LanguageManager.h"
#include "ui/languages/LanguageTable.h"

#include <gtest/gtest.h>

namespace
{

class LookAndFeelTest : public ::testing::Test
{
protected:
    void SetUp() override { settings::setUpStorage (*holder); }

    void setLanguage (const juce::var& language)
    {
        auto* userSettings = holder->getUserSettings();

        if (language.isVoid())
            userSettings->removeValue (settings_keys::language);
        else
            userSettings->setValue (settings_keys::language, language);
    }

    static void expectColourNear (juce::Colour actual, juce::uint32 expected, const char* where)
    {
        const juce::Colour e (expected);
        EXPECT_NEAR (actual.getAlpha(), e.getAlpha(), 2) << where;
        EXPECT_NEAR (actual.getRed(), e.getRed(), 2) << where;
        EXPECT_NEAR (actual.getGreen(), e.getGreen(), 2) << where;
        EXPECT_NEAR (actual.getBlue(), e.getBlue(), 2) << where;
    }

    settings::SharedSettings holder;
};

TEST_F (LookAndFeelTest, ColourScheme)
{
    UI::LookAndFeelMenu menu;
    EXPECT_EQ (menu.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff333748));
    EXPECT_EQ (menu.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff242733));

    const std::pair<int, juce::uint32> expected[] = {
        {juce::PopupMenu::backgroundColourId, 0xff333748},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xff22252d},
        {juce::ResizableWindow::backgroundColourId, 0xff22252d},
        {juce::ListBox::backgroundColourId, 0xff22252d},
        {juce::ListBox::textColourId, 0xffededed},
        {juce::ListBox::outlineColourId, 0xff969aaa},
        {juce::ComboBox::backgroundColourId, 0xff22252d},
        {juce::ComboBox::textColourId, 0xffededed},
        {juce::ComboBox::outlineColourId, 0xff969aaa},
    };

    UI::LookAndFeelKovraStems application;
    juce::LookAndFeel_V4 dark;

    for (const auto& [id, argb] : expected)
        EXPECT_EQ (application.findColour (id), juce::Colour (argb)) << std::hex << id;

    EXPECT_EQ (application.findColour (juce::TextButton::buttonColourId),
               dark.findColour (juce::TextButton::buttonColourId));
}

TEST_F (LookAndFeelTest, FontsFollowTheLanguage)
{
    struct Case
    {
        juce::var language;
        bool japanese;
    };

    const Case cases[] = {{{}, false}, {1000, false}, {1001, false}, {1002, false}, {1003, true}};
    UI::LookAndFeelKovraStems lookAndFeel;
    juce::MenuBarComponent menuBar;
    menuBar.setSize (400, 20);

    for (const auto& c : cases)
    {
        setLanguage (c.language);
        EXPECT_EQ (isJapaneseLanguage(), c.japanese) << c.language.toString();

        const auto popup = lookAndFeel.getPopupMenuFont();
        EXPECT_FLOAT_EQ (popup.getHeight(), c.japanese ? 14.0f : 18.0f) << c.language.toString();
        EXPECT_EQ (popup.getTypefaceName() == "IPAGothic", c.japanese) << c.language.toString();
        EXPECT_FLOAT_EQ (lookAndFeel.getMenuBarFont (menuBar, 0, "File").getHeight(), 14.0f);

        const auto application = getApplicationFont();
        EXPECT_EQ (application.getTypefaceName(), "Liberation Sans");
        EXPECT_FLOAT_EQ (application.getHeight(), 18.0f);
    }

    EXPECT_GT (getApplicationFont().getStringWidthFloat ("Kovra"), 0.0f) << "the typeface was found";
    EXPECT_GT (
        ApplicationFonts::getMsGothicFont().getStringWidthFloat (juce::CharPointer_UTF8 ("\xe9\x9f\xb3")),
        0.0f);
}

TEST_F (LookAndFeelTest, JapaneseTextDrawsItsOwnGlyphsInMenusButtonsAndLabelsInEveryLanguage)
{
    // Drawn backwards, a text of real glyphs changes; one drawn as missing-glyph boxes does not.
    const auto backwards = [] (const juce::String& text)
    {
        juce::String reversed;

        for (auto c = text.getCharPointer(); ! c.isEmpty();)
            reversed = juce::String::charToString (c.getAndAdvance()) + reversed;

        return reversed;
    };

    const auto samePixels = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    };

    UI::LookAndFeelKovraStems lookAndFeel;
    juce::TextButton button;
    button.setSize (100, 30);

    const auto menuItem = [&] (const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, {0, 0, 200, 30}, false, true, false, false, false, text, {},
                                       nullptr, nullptr);
        return image;
    };

    const auto buttonText = [&] (const juce::String& text)
    {
        button.setButtonText (text);
        juce::Image image (juce::Image::ARGB, 100, 30, true);
        juce::Graphics g (image);
        lookAndFeel.drawButtonText (g, button, false, false);
        return image;
    };

    juce::Label label;
    label.setSize (100, 30);

    const auto labelText = [&] (const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 100, 30, true);
        juce::Graphics g (image);
        lookAndFeel.drawLabel (g, label);
        return image;
    };

    const LanguageManager languages;
    const auto japaneseName = languages.getDisplayName (language_ids::japanese);
    const auto backingCaption = juce::String::fromUTF8 ("\xe4\xbc\xb4\xe5\xa5\x8f");

    for (const auto language : {language_ids::english, language_ids::spanish, language_ids::japanese})
    {
        SCOPED_TRACE (language);
        setLanguage (language);

        for (const auto& name : {languages.getDisplayName (language_ids::spanish), japaneseName})
            EXPECT_FALSE (samePixels (menuItem (name), menuItem (backwards (name)))) << "menu: " << name;

        EXPECT_FALSE (samePixels (buttonText (backingCaption), buttonText (backwards (backingCaption))));
        EXPECT_FALSE (samePixels (labelText (backingCaption), labelText (backwards (backingCaption))));
    }
}

TEST_F (LookAndFeelTest, ControlFontsAreCappedAtFourteen)
{
    UI::LookAndFeelKovraStems lookAndFeel;
    juce::TextButton button;
    juce::ComboBox box;

    const std::pair<int, float> buttonHeights[] = {{10, 6.0f}, {30, 14.0f}, {0, 0.1f}};

    for (const auto& [height, fontHeight] : buttonHeights)
    {
        const auto font = lookAndFeel.getTextButtonFont (button, height);
        EXPECT_FLOAT_EQ (font.getHeight(), fontHeight) << height;
        EXPECT_EQ (font.getTypefaceName(), "Liberation Sans");
    }

    box.setSize (100, 20);
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 14.0f);
    box.setSize (100, 10);
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 8.5f);
}

TEST_F (LookAndFeelTest, MenuBarBackgroundFadesBetweenContrastingRows)
{
    UI::LookAndFeelMenu lookAndFeel;
    juce::MenuBarComponent menuBar;
    menuBar.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff333748));

    juce::Image image (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawMenuBarBackground (g, 40, 30, false, menuBar);
    }

    const auto base = juce::Colour (0xcc333748);
    expectColourNear (image.getPixelAt (5, 0), base.contrasting (0.15f).getARGB(), "top row");
    expectColourNear (image.getPixelAt (5, 29), base.contrasting (0.15f).getARGB(), "bottom row");
    expectColourNear (image.getPixelAt (5, 1), 0xcc333748, "below the top row");
    expectColourNear (image.getPixelAt (5, 28), 0xcc2b2e3d, "above the bottom row");
}

TEST_F (LookAndFeelTest, AnInactiveHighlightedItemKeepsItsHighlightFill)
{
    UI::LookAndFeelKovraStems lookAndFeel;
    juce::Image image (juce::Image::ARGB, 200, 24, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, {0, 0, 200, 24}, false, false, true, false, false, "Item", {},
                                       nullptr, nullptr);
    }

    expectColourNear (image.getPixelAt (190, 12), 0xff22252d, "highlight fill at full opacity");
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "the item area is reduced by one pixel";
}

} // namespace
