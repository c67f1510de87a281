#include "foundation/settings/SettingsStorage.h"
#include "support/ui/TextRoom.h"
#include "ui/AboutDialog.h"
#include "ui/LookAndFeelKovraStems.h"
#include "ui/languages/LanguageManager.h"

#include <BuildConfig.h>
#include <gtest/gtest.h>

namespace
{

class AboutDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { settings::setUpStorage (*holder); }
    // Passing null deletes the mappings a test installed. GoogleTest also runs this after a failed
    // ASSERT, so an early exit leaves no translation behind.
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    // Looks at direct children only; a label nested deeper would not be listed.
    static juce::StringArray labelTexts (juce::Component& dialog)
    {
        juce::StringArray texts;
        for (auto* child : dialog.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                texts.add (label->getText());
        return texts;
    }

    // Returns the first label whose whole text matches, or null when there is none.
    static juce::Label* findLabel (juce::Component& dialog, const juce::String& text)
    {
        for (auto* child : dialog.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child);
                label != nullptr && label->getText() == text)
                return label;
        return nullptr;
    }

    settings::SharedSettings holder;
};

TEST_F (AboutDialogTest, ShowsNameVersionCreditsAndNotices)
{
    UI::AboutDialog dialog;
    EXPECT_EQ (dialog.getWidth(), 600);
    EXPECT_EQ (dialog.getHeight(), 500);

    const auto texts = labelTexts (dialog);
    const auto version = "Version " + juce::String (build_config::version);

    // Whole label texts are compared, so the two spaces before libcurl count.
    for (const juce::String& expected :
         {juce::String ("KOVRA ZADER"), version,
          juce::String ("This software uses libraries from the FFmpeg project under the LGPLv2.1."),
          juce::String ("This software uses code from the FFmeters project under the Revised BSD License."),
          juce::String ("This software uses ASIO. ASIO is a trademark and software of Steinberg Media "
                        "Technologies GmbH"),
          "This software uses  libcurl : " + juce::String (build_config::libcurlCopyrightUrl),
          juce::String ("Brought to you by"), juce::String (build_config::aboutFirstOffice),
          juce::String (build_config::aboutSecondOffice)})
        EXPECT_TRUE (texts.contains (expected)) << expected;

    // Each constant holds names separated by semicolons, and each name is expected in a label of
    // its own.
    for (const auto* names : {build_config::aboutFirstCredits, build_config::aboutSecondCredits})
        for (const auto& name : juce::StringArray::fromTokens (names, ";", {}))
            EXPECT_TRUE (texts.contains (name)) << name;

    for (auto* child : dialog.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::white)
                << label->getText();
            EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
        }

    EXPECT_EQ (findLabel (dialog, "KOVRA ZADER")->getFont().getHeight(), 18.0f);
    EXPECT_EQ (findLabel (dialog, version)->getFont().getHeight(), 15.0f);

    // The image is dropped; the call is there to run the painting code once.
    dialog.createComponentSnapshot (dialog.getLocalBounds());
}

TEST_F (AboutDialogTest, LogoAtTheTopAndCopyrightAtTheBottom)
{
    UI::AboutDialog dialog;

    juce::Component* logo = nullptr;
    for (auto* child : dialog.getChildren())
        if (dynamic_cast<juce::ImageComponent*> (child) != nullptr)
            logo = child;

    ASSERT_NE (logo, nullptr);
    // Centred in the width of 600: (600 - 60) / 2 = 270.
    EXPECT_EQ (logo->getBounds(), juce::Rectangle<int> (270, 28, 60, 60));

    auto* imageComponent = dynamic_cast<juce::ImageComponent*> (logo);
    EXPECT_EQ (imageComponent->getImage().getWidth(), 1200);
    EXPECT_EQ (imageComponent->getImage().getHeight(), 1200);

    // The configured text spells the sign as "(c)", while the dialog shows the real character,
    // given here as its UTF-8 bytes.
    const auto copyrightText =
        juce::String (build_config::aboutCopyright).replace ("(c)", juce::CharPointer_UTF8 ("\xc2\xa9"));
    auto* copyright = findLabel (dialog, copyrightText);
    ASSERT_NE (copyright, nullptr);
    EXPECT_EQ (copyright->getBottom(), 472);

    dialog.setSize (800, 500);
    // (800 - 60) / 2 = 370.
    EXPECT_EQ (logo->getX(), 370) << "the layout follows the width";
}

TEST_F (AboutDialogTest, TranslatesWhatIsNotANameAndShowsTheCopyrightSign)
{
    const auto copyright = juce::String (build_config::aboutCopyright);
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("language: Test\n\"Version\" = \"Versione\"\n\"Brought to you by\" = "
                                    "\"Offerto da\"\n\"KOVRA ZADER\" = \"X\"\n\"" +
                                        copyright + "\" = \"(c) tradotto\"\n",
                                    false));

    UI::AboutDialog dialog;
    const auto texts = labelTexts (dialog);
    EXPECT_TRUE (texts.contains ("Versione " + juce::String (build_config::version)));
    EXPECT_TRUE (texts.contains ("Offerto da"));
    EXPECT_TRUE (texts.contains ("KOVRA ZADER")) << "the product name stays";
    EXPECT_TRUE (texts.contains (juce::String (juce::CharPointer_UTF8 ("\xc2\xa9")) + " tradotto"));
}

TEST_F (AboutDialogTest, NoticesAndCreditsCanBeReplaced)
{
    UI::AboutDialog dialog;
    const auto before = dialog.getNumChildComponents();

    dialog.setNotices ({"one"});
    dialog.setCredits ({"a", "b"}, {"c"});
    // Four default notices become one, which is 3 children fewer; sixteen default credit names
    // become three, which is 13 fewer.
    EXPECT_EQ (dialog.getNumChildComponents(), before - 3 - 13);

    const auto texts = labelTexts (dialog);
    for (const auto* text : {"one", "a", "b", "c"})
        EXPECT_TRUE (texts.contains (text)) << text;
    EXPECT_FALSE (texts.contains (UI::AboutDialog::getDefaultNotices()[0]));
}

} // namespace

// The about box's texts are drawn whole at their size in every language.
TEST_F (AboutDialogTest, EveryTextHasRoomInEveryLanguage)
{
    // The room check measures labels through this look-and-feel's own fitter, and skips buttons
    // that have another one, so it has to be the default before a dialog is made.
    UI::LookAndFeelKovraStems lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    for (const auto language : {1000, 1001, 1003})
    {
        SCOPED_TRACE (language);
        ASSERT_TRUE (LanguageManager().applyLanguage (language));
        // Typefaces cached under the previous language must not be used to measure the next one.
        juce::Typeface::clearTypefaceCache();
        UI::AboutDialog dialog;
        // Joining the failures puts each text without room into the test's message; an empty
        // string means that none was found.
        EXPECT_EQ (test_support::textsWithoutRoom (dialog).joinIntoString ("; "), "");
    }

    // The default is a global that does not own the object, so it is reset before the local
    // look-and-feel goes away. The dialogs are already gone, as each lives for one pass of the
    // loop.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
