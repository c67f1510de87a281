/*
 * Checks the colours, fonts and text drawing of the program's look-and-feel classes in several
 * languages, and the wrapping and shrinking of text by UI::TextFitter. The fonts follow the
 * language stored in the user settings, so a test writes that setting before it asks for a font or
 * draws; translated texts also need LanguageManager::applyLanguage. Where glyphs or positions
 * matter, the text is drawn into an image and its pixels are examined. Some tests replace
 * process-wide state, such as the default look-and-feel, the typeface cache and the translations,
 * and put it back at their end.
 */
#include "foundation/fonts/ApplicationFonts.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "ui/LookAndFeelKovraStems.h"
#include "ui/TextFitter.h"
#include "ui/languages/LanguageManager.h"
#include "ui/languages/LanguageTable.h"

#include <gtest/gtest.h>

namespace
{

class LookAndFeelTest : public ::testing::Test
{
protected:
    void SetUp() override { settings::setUpStorage (*holder); }

    // A void value removes the entry, which stands for a user who never chose a language. This
    // changes the setting only; it loads no translations.
    void setLanguage (const juce::var& language)
    {
        auto* userSettings = holder->getUserSettings();

        if (language.isVoid())
            userSettings->removeValue (settings_keys::language);
        else
            userSettings->setValue (settings_keys::language, language);
    }

    // An ARGB image stores its colours multiplied by alpha, so a half-transparent colour read back
    // can be off by a step or so through rounding. Hence the tolerance of 2 for each channel.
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
    // The two look-and-feels share the popup background but not the highlight: 0xff242733 here,
    // 0xff22252d in the application's own.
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
    // A plain V4 look-and-feel serves as the reference for a colour the application leaves at its
    // default.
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

    // The empty value means no stored language. Only 1003 may switch to the Japanese fonts.
    const Case cases[] = {{{}, false}, {1000, false}, {1001, false}, {1002, false}, {1003, true}};
    // One object serves all the cases, so the fonts must be chosen at each call and not kept from
    // construction.
    UI::LookAndFeelKovraStems lookAndFeel;
    juce::MenuBarComponent menuBar;
    menuBar.setSize (400, 20);

    for (const auto& c : cases)
    {
        setLanguage (c.language);
        EXPECT_EQ (isJapaneseLanguage(), c.japanese) << c.language.toString();

        const auto popup = lookAndFeel.getPopupMenuFont();
        EXPECT_FLOAT_EQ (popup.getHeight(), c.japanese ? 14.0f : 18.0f) << c.language.toString();
        // Comparing the two truth values checks both directions: IPAGothic has to be used in
        // Japanese and must not be used otherwise.
        EXPECT_EQ (popup.getTypefaceName() == "IPAGothic", c.japanese) << c.language.toString();
        EXPECT_FLOAT_EQ (lookAndFeel.getMenuBarFont (menuBar, 0, "File").getHeight(), 14.0f);

        // Unlike the popup font, this one stays the same in every language.
        const auto application = getApplicationFont();
        EXPECT_EQ (application.getTypefaceName(), "Liberation Sans");
        EXPECT_FLOAT_EQ (application.getHeight(), 18.0f);
    }

    EXPECT_GT (getApplicationFont().getStringWidthFloat ("Kovra"), 0.0f) << "the typeface was found";
    // Measures a single kanji, which needs a typeface that can supply its width.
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

        // Walks by character and not by byte, so the UTF-8 sequences of Japanese text stay whole.
        // Each character goes in front of those already read.
        for (auto c = text.getCharPointer(); ! c.isEmpty();)
            reversed = juce::String::charToString (c.getAndAdvance()) + reversed;

        return reversed;
    };

    const auto samePixels = [] (const juce::Image& a, const juce::Image& b)
    {
        // Only the size of the first image is used, so both have to come from the same drawing
        // helper.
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
        // Every call starts from a cleared image of the same size, so two results can differ only
        // through the text.
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        // The flags say that the item is no separator, is active, and is neither highlighted nor
        // ticked nor the parent of a submenu.
        lookAndFeel.drawPopupMenuItem (g, {0, 0, 200, 30}, false, true, false, false, false, text, {},
                                       nullptr, nullptr);
        return image;
    };

    const auto buttonText = [&] (const juce::String& text)
    {
        button.setButtonText (text);
        juce::Image image (juce::Image::ARGB, 100, 30, true);
        juce::Graphics g (image);
        // Draws the text alone, without the button's background, which would be the same in both
        // images anyway.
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
    // Two different characters, so that turning them round changes the picture; a text that reads
    // the same both ways could not show anything.
    const auto backingCaption = juce::String::fromUTF8 ("\xe4\xbc\xb4\xe5\xa5\x8f");

    for (const auto language : {language_ids::english, language_ids::spanish, language_ids::japanese})
    {
        SCOPED_TRACE (language);
        setLanguage (language);

        // A language menu shows names in their own script, so the Japanese name needs its glyphs
        // while the program runs in English or Spanish too.
        for (const auto& name : {languages.getDisplayName (language_ids::spanish), japaneseName})
            EXPECT_FALSE (samePixels (menuItem (name), menuItem (backwards (name)))) << "menu: " << name;

        EXPECT_FALSE (samePixels (buttonText (backingCaption), buttonText (backwards (backingCaption))));
        EXPECT_FALSE (samePixels (labelText (backingCaption), labelText (backwards (backingCaption))));
    }
}

// The framework's own components (the file choosers' titles, tooltips, alert texts, title bars) draw in its
// default sans-serif font; in Japanese that is one with Japanese glyphs.
TEST_F (LookAndFeelTest, TextTheFrameworkDrawsShowsItsJapaneseGlyphsInJapanese)
{
    setLanguage (language_ids::japanese);
    UI::LookAndFeelKovraStems lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // A typeface found earlier for the default font may still be cached; clearing the cache makes
    // the next lookup go through this look-and-feel in the current language.
    juce::Typeface::clearTypefaceCache();

    const auto draw = [&] (const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 400, 40, true);
        juce::Graphics g (image);
        juce::TextLayout layout;
        // Uses the same call as a file chooser for its header, with empty instructions, so only
        // the title is drawn.
        layout.createLayout (lookAndFeel.createFileChooserHeaderText (text, {}), 400.0f);
        layout.draw (g, {0.0f, 0.0f, 400.0f, 40.0f});
        return image;
    };

    const auto differ = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;

        return false;
    };

    // A text of real glyphs drawn in another order changes; a row of missing-glyph boxes does not.
    const auto title =
        juce::String::fromUTF8 ("\xe3\x82\xaa\xe3\x83\xbc\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xaa");
    // The same five characters with the second and fourth exchanged. Both texts use the same
    // glyphs, so only their order can make the images differ.
    const auto reordered =
        juce::String::fromUTF8 ("\xe3\x82\xaa\xe3\x82\xa3\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xaa");
    EXPECT_TRUE (differ (draw (title), draw (reordered))) << "a chooser's bold title";
    // A Font given only a height asks for the default sans-serif typeface, which has to resolve to
    // the Japanese one here.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (15.0f))->getName(),
               ApplicationFonts::getMsGothicFont().getTypefaceName())
        << "tooltips and alert texts";

    // The program's own fonts stay what they are.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (getApplicationFont())->getName(), "Liberation Sans");

    // The default must not keep pointing to a local object, and the Japanese typeface cached for
    // the default font must not reach later tests.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

// The file choosers' "file:" label had 40 pixels, which cut its Japanese over two lines in a tiny font.
TEST_F (LookAndFeelTest, AFileChoosersNameLabelHasRoomForItsTextInEveryLanguage)
{
    UI::LookAndFeelKovraStems lookAndFeel;
    // Has to be in place before a browser is created, because the browser and its children use the
    // default look-and-feel.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    for (const auto language : {language_ids::english, language_ids::spanish, language_ids::japanese})
    {
        SCOPED_TRACE (language);
        setLanguage (language);
        // The setting decides the fonts and this call the translation of "file:"; with only one of
        // them the text and its font would not belong to the same language.
        LanguageManager().applyLanguage (language);
        juce::Typeface::clearTypefaceCache();

        juce::FileBrowserComponent browser (
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
            juce::File::getSpecialLocation (juce::File::tempDirectory), nullptr, nullptr);
        // Gives the browser its layout; until then the label has no width worth measuring.
        browser.setSize (600, 400);

        const juce::Label* nameLabel = nullptr;

        // The name label is recognised by being attached to another component, which holds in
        // every language, unlike its text.
        for (auto* child : browser.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child);
                label != nullptr && label->getAttachedComponent() != nullptr)
                nameLabel = label;

        ASSERT_NE (nameLabel, nullptr);
        EXPECT_EQ (nameLabel->getText(), TRANS ("file:"));

        const auto text = nameLabel->getText();
        // Measures in the font that getFontShowing returns for this text, since the label's own
        // font may lack the Japanese glyphs and give a misleading width.
        const auto font = ApplicationFonts::getFontShowing (text, nameLabel->getFont());
        // The border takes part of the label on both sides, so only the width between the borders
        // counts as room for the text.
        EXPECT_GE ((float)(nameLabel->getWidth() - nameLabel->getBorderSize().getLeftAndRight()),
                   font.getStringWidthFloat (text))
            << "the label is narrower than its text";
    }

    // Translations, default look-and-feel and typeface cache are shared by the whole process, and
    // the stored language is removed again, so later tests start without traces of this one.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
    setLanguage ({});
}

TEST_F (LookAndFeelTest, ControlFontsAreCappedAtFourteen)
{
    UI::LookAndFeelKovraStems lookAndFeel;
    juce::TextButton button;
    juce::ComboBox box;

    // The font is 0.6 of the button's height: 10 gives 6, while 30 would give 18 and is capped at
    // 14. A height of 0 ends at 0.1, the smallest height a Font accepts.
    const std::pair<int, float> buttonHeights[] = {{10, 6.0f}, {30, 14.0f}, {0, 0.1f}};

    for (const auto& [height, fontHeight] : buttonHeights)
    {
        const auto font = lookAndFeel.getTextButtonFont (button, height);
        EXPECT_FLOAT_EQ (font.getHeight(), fontHeight) << height;
        EXPECT_EQ (font.getTypefaceName(), "Liberation Sans");
    }

    // A combo box uses 0.85 of its height: 20 would give 17 and is capped at 14, 10 gives 8.5.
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
        // The inner block ends the Graphics before the pixels are read, so everything drawn has
        // reached the image.
        juce::Graphics g (image);
        lookAndFeel.drawMenuBarBackground (g, 40, 30, false, menuBar);
    }

    // The bar is drawn at an alpha of 0xcc, 80 percent, on a transparent image, so the pixels keep
    // that alpha. Rows 0 and 29 carry the contrasting line; rows 1 and 28 lie near the ends of the
    // fade, which runs from the base colour to a darker one.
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
        // Here the item is inactive but highlighted, the pair of flags this test is about.
        lookAndFeel.drawPopupMenuItem (g, {0, 0, 200, 24}, false, false, true, false, false, "Item", {},
                                       nullptr, nullptr);
    }

    // x = 190 lies well to the right of the short text, so the pixel shows only the fill.
    expectColourNear (image.getPixelAt (190, 12), 0xff22252d, "highlight fill at full opacity");
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "the item area is reduced by one pixel";
}

} // namespace

// Text without spaces (Japanese) broke nowhere, so a label drew one line running out of its box at both
// ends. Every language's texts stay inside the labels the program shows them in: wrapped, between
// characters where there are no spaces, and made smaller where wrapping cannot help.
TEST_F (LookAndFeelTest, LabelsKeepTheirTextInsideTheirBoxesInEveryLanguage)
{
    struct Case
    {
        // The English text is also the key that TRANS looks up, so the Spanish and Japanese runs
        // draw other, possibly longer texts in the same box.
        const char* text;
        int width, height;
    };

    // The home page's drop hint, the De-bleed label of a narrow panel and the restart question.
    const Case cases[] = {
        {"Drag and drop an audio file or click here to import", 165, 75},
        {"De-bleed", 44, 20},
        {"This option requires the application to restart. All unsaved projects will be lost.", 430, 44}};

    UI::LookAndFeelKovraStems lookAndFeel;
    // Width of the empty frame around the box that catches text running out on any side.
    constexpr int margin = 60;

    for (const auto language : {language_ids::english, language_ids::spanish, language_ids::japanese})
    {
        setLanguage (language);
        LanguageManager().applyLanguage (language);

        for (const auto& c : cases)
        {
            const auto text = TRANS (c.text);
            SCOPED_TRACE (text);

            juce::Label label;
            label.setSize (c.width, c.height);
            // Centred text that is too wide sticks out at both ends, so the margin is needed on
            // each side.
            label.setJustificationType (juce::Justification::centred);
            label.setColour (juce::Label::textColourId, juce::Colours::white);
            // With background and outline invisible, every visible pixel belongs to the text.
            label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
            label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
            label.setText (text, juce::dontSendNotification);

            // Drawn unclipped in a larger image: whatever lands outside the box would be cut off on screen.
            juce::Image image (juce::Image::ARGB, c.width + 2 * margin, c.height + 2 * margin, true);
            {
                juce::Graphics g (image);
                // Puts the label's corner at (60, 60). For the 165 by 75 box the image is 285 by
                // 195, with the box in its middle.
                g.setOrigin (margin, margin);
                lookAndFeel.drawLabel (g, label);
            }

            // Pixels are counted only with an alpha above 64 of 255, so the faint edge of a
            // smoothed glyph does not count as text outside the box.
            auto inside = 0, outside = 0;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getAlpha() > 64)
                        ++(juce::Rectangle<int> (margin, margin, c.width, c.height).contains (x, y)
                               ? inside
                               : outside);

            // Without this check a label that drew nothing would pass, since it has no pixels
            // outside either.
            EXPECT_GT (inside, 0) << "nothing drawn";
            EXPECT_EQ (outside, 0) << "pixels outside the box";
        }
    }

    // Both are shared with other tests: the translations are dropped and the stored language is
    // removed.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    setLanguage ({});
}

TEST (TextFitter, BreaksAtSpacesOrBetweenCharactersWhereThereAreNone)
{
    const juce::Font font (16.0f);
    const auto japanese =
        juce::String (juce::CharPointer_UTF8 ("\xe3\x82\xaa\xe3\x83\xbc\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xaa"
                                              "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83"
                                              "\xab\xe3\x82\x92\xe3\x83\x89\xe3\x83\xa9\xe3\x83\x83\xe3\x82"
                                              "\xb0\xe3\x80\x81\xe3\x81\x93\xe3\x81\x93"));

    // Three kinds of text: words with spaces, Japanese with no space but with a comma, and a first
    // word that is wider than the box and has to be broken inside.
    for (const auto& text : {juce::String ("Drag and drop an audio file or click here to import"), japanese,
                             juce::String ("Unbreakablewordlongerthanthebox and more")})
    {
        SCOPED_TRACE (text);
        const auto lines = UI::TextFitter::wrap (text, font, 80.0f);

        EXPECT_GT (lines.size(), 1);
        // A break may swallow the space it falls on, so spaces are left out of the comparison; any
        // other lost, added or moved character fails.
        EXPECT_EQ (lines.joinIntoString ("").removeCharacters (" "), text.removeCharacters (" "))
            << "nothing lost";

        for (const auto& line : lines)
        {
            // Holds for the overlong word too, so a word that cannot fit is split and never left
            // to run over the edge.
            EXPECT_LE (font.getStringWidthFloat (line), 80.0f) << line;
            EXPECT_FALSE (line.startsWithChar (' ') || line.endsWithChar (' ')) << line;
            EXPECT_FALSE (line.startsWith (juce::String (juce::CharPointer_UTF8 ("\xe3\x80\x81"))))
                << "a line began with a comma";
        }
    }

    // Words stay whole where they fit.
    EXPECT_EQ (UI::TextFitter::wrap ("one two three", font, font.getStringWidthFloat ("one two") + 1.0f),
               juce::StringArray ("one two", "three"));
}

// A line never begins with a comma: the case is built so that at the width the comma does not fit on the
// line of the characters before it, and the character before it must go down with it.
TEST (TextFitter, ACommaThatDoesNotFitTakesTheCharacterBeforeItToTheNextLine)
{
    // Uses the font with Japanese glyphs, so the widths measured below are those of the real
    // characters.
    const auto font = ApplicationFonts::getMsGothicFont().withHeight (16.0f);
    const auto before = juce::String::fromUTF8 ("\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86"); // あいう
    const auto comma = juce::String::fromUTF8 ("\xe3\x80\x81");
    const auto after = juce::String::fromUTF8 ("\xe3\x81\x88\xe3\x81\x8a"); // えお
    // Exactly three characters and half a pixel of slack. Filling the line as far as possible
    // would put all three on it and start the next with the comma, so the third has to move down
    // and the first line keeps two.
    const auto width = font.getStringWidthFloat (before) + 0.5f;
    // Makes sure the case tests what it is meant to: if the comma fitted, no break would fall in
    // front of it.
    ASSERT_GT (font.getStringWidthFloat (before + comma), width) << "the comma would start the next line";

    const auto lines = UI::TextFitter::wrap (before + comma + after, font, width);

    // On a single line the loop below would have no break to examine.
    ASSERT_GT (lines.size(), 1);
    EXPECT_EQ (lines.joinIntoString (""), before + comma + after);

    for (const auto& line : lines)
        EXPECT_FALSE (line.startsWith (comma)) << line;
}

// Short labels (a word or two in the export dialog, the stems, the audio device dialog) shrink a little
// rather than break a word over two lines; a long sentence still wraps, between words only.
TEST (TextFitter, AShortLabelShrinksBeforeItBreaksAWordAndASentenceWrapsBetweenWords)
{
    const auto font = ApplicationFonts::getMsGothicFont().withHeight (15.0f);

    // Four Japanese labels without spaces, and an English one that could break at a space but is
    // expected to shrink as well.
    for (const auto* utf8 :
         {"\xe3\x83\x95\xe3\x82\xa9\xe3\x83\xbc\xe3\x83\x9e\xe3\x83\x83\xe3\x83\x88\xef\xbc\x9a",
          "\xe3\x82\xb5\xe3\x83\xb3\xe3\x83\x97\xe3\x83\xab\xe3\x83\xac\xe3\x83\xbc\xe3\x83\x88"
          "\xef\xbc\x9a",
          "\xe3\x83\x9c\xe3\x83\xbc\xe3\x82\xab\xe3\x83\xab", "\xe5\x87\xba\xe5\x8a\x9b:", "Sample rate :"})
    {
        const auto text = juce::String::fromUTF8 (utf8);
        SCOPED_TRACE (text);

        // A tenth too narrow for the full size, and tall enough for two lines.
        const juce::Rectangle<float> box (0.0f, 0.0f, 0.9f * font.getStringWidthFloat (text),
                                          2.2f * font.getHeight());
        // fit returns the text with its line breaks and the font to draw it in; the two belong
        // together.
        const auto fitted = UI::TextFitter::fit (text, font, box);

        EXPECT_EQ (fitted.text, text) << "one line, nothing broken";
        // Going from 15 to about 13.5 is enough for a box a tenth too narrow; the check accepts
        // anything down to half the size, so it does not fix the exact step.
        EXPECT_GE (fitted.font.getHeight(), 0.5f * font.getHeight());
        EXPECT_LE (fitted.font.getStringWidthFloat (fitted.text), box.getWidth());
    }

    // A label that one line would hold only at a much smaller size wraps between its words instead.
    const juce::String rate ("Frecuencia de muestreo:");
    // One line would need a font of about 0.6 of the size, 9 instead of 15. The box is three lines
    // high, so breaking at the space keeps the full size.
    const auto wrapped = UI::TextFitter::fit (
        rate, font, {0.0f, 0.0f, 0.6f * font.getStringWidthFloat (rate), 3.0f * font.getHeight()});
    // The line break takes the place of the space before the last word, so no space is left at the
    // end of the first line.
    EXPECT_EQ (wrapped.text, "Frecuencia de\nmuestreo:");
    EXPECT_FLOAT_EQ (wrapped.font.getHeight(), font.getHeight());

    // The Japanese drop hint in the home page's box: wrapped, and never inside a word in katakana.
    const auto hint = juce::String::fromUTF8 ("\xe3\x82\xaa\xe3\x83\xbc\xe3\x83\x87\xe3\x82\xa3\xe3\x82\xaa"
                                              "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83"
                                              "\xab\xe3\x82\x92\xe3\x83\x89\xe3\x83\xa9\xe3\x83\x83\xe3\x82"
                                              "\xb0\xef\xbc\x86\xe3\x83\x89\xe3\x83\xad\xe3"
                                              "\x83\x83\xe3\x83\x97\xe3\x81\x99\xe3\x82\x8b\xe3\x81\x8b\xe3"
                                              "\x80\x81\xe3\x81\x93\xe3\x81\x93\xe3\x82\x92"
                                              "\xe3\x82\xaf\xe3\x83\xaa\xe3\x83\x83\xe3\x82\xaf\xe3\x81\x97"
                                              "\xe3\x81\xa6\xe3\x82\xa4\xe3\x83\xb3\xe3\x83"
                                              "\x9d\xe3\x83\xbc\xe3\x83\x88");
    // The same box as for the drop hint in the label test, here with the size given directly and
    // without a label's border.
    const auto fitted = UI::TextFitter::fit (hint, font.withHeight (18.0f), {0.0f, 0.0f, 165.0f, 75.0f});
    const auto lines = juce::StringArray::fromLines (fitted.text);
    EXPECT_GT (lines.size(), 1);
    // Joining the lines gives back the hint exactly, so the breaks were the only thing added.
    EXPECT_EQ (lines.joinIntoString (""), hint);

    // The range also contains the long vowel mark, so a break in front of that mark counts as one
    // inside a word.
    const auto isKatakana = [] (juce::juce_wchar c) { return c >= 0x30a0 && c <= 0x30ff; };

    // Starts at the second line and looks at the characters on both sides of each break: katakana
    // on both sides means that a word was split. A break between katakana and another script is
    // allowed.
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_FALSE (isKatakana (lines[i - 1].getLastCharacter()) && isKatakana (lines[i][0]))
            << lines[i - 1] << " | " << lines[i];
}
