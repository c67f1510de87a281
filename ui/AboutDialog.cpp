#include "ui/AboutDialog.h"

#include "foundation/fonts/ApplicationFonts.h"
#include "ui/FlexLayout.h"
#include "ui/Palette.h"

#include <BinaryData.h>
#include <BuildConfig.h>

namespace UI
{

namespace
{
constexpr float lineHeight = 14.0f;
constexpr float noticeMargin = 20.0f;
constexpr float noticesMinHeight = 100.0f;

const juce::String productName ("KOVRA ZADER");

/** A fixed-size item centred across its box. */
template <typename Content>
juce::FlexItem centred (Content& content, float width, float height)
{
    return fixedItem (content, width, height).withAlignSelf (juce::FlexItem::AlignSelf::center);
}

/** A box whose lines are centred across it. */
void setUpCentredBox (juce::FlexBox& box, juce::FlexBox::Direction direction,
                      juce::FlexBox::JustifyContent justify)
{
    setUpBox (box, direction, juce::FlexBox::AlignContent::center, justify);
}

// Names are separated by semicolons; the empty last argument means quote characters get no special
// treatment.
juce::StringArray splitNames (const char* names)
{
    return juce::StringArray::fromTokens (names, ";", {});
}
} // namespace

AboutDialog::AboutDialog()
{
    logo = std::make_unique<juce::ImageComponent>();
    logo->setImage (
        juce::ImageCache::getFromMemory (BinaryData::about_logo_png, BinaryData::about_logo_pngSize));
    addAndMakeVisible (*logo);

    titleLabel = makeLabel (productName, 18.0f);
    auto titleFont = titleLabel->getFont();
    titleFont.setTypefaceStyle ("Bold");
    titleLabel->setFont (titleFont);

    // Just the word is translated; the version number is put in place of the marker afterwards.
    versionLabel = makeLabel (juce::translate ("Version") +
                                  juce::String (" X.Y.Z").replace ("X.Y.Z", build_config::version),
                              15.0f);

    // Given as UTF-8 bytes through CharPointer_UTF8, because a plain char string passed to
    // juce::String is expected to be ASCII. The replacement runs after the translation, so a
    // translated text must keep "(c)" to get the sign.
    static const juce::String copyrightSign (juce::CharPointer_UTF8 ("\xc2\xa9"));
    copyrightLabel =
        makeLabel (juce::translate (build_config::aboutCopyright).replace ("(c)", copyrightSign), 14.0f);

    setNotices (getDefaultNotices());
    setCredits (splitNames (build_config::aboutFirstCredits), splitNames (build_config::aboutSecondCredits));
    // Comes last, so the layout for the real size finds the labels and their texts in place.
    setSize (defaultWidth, defaultHeight);
}

AboutDialog::~AboutDialog() = default;

juce::StringArray AboutDialog::getDefaultNotices()
{
    return {
        juce::translate ("This software uses libraries from the FFmpeg project under the LGPLv2.1."),
        juce::translate ("This software uses code from the FFmeters project under the Revised BSD License."),
        juce::translate (
            "This software uses ASIO. ASIO is a trademark and software of Steinberg Media Technologies GmbH"),
        juce::translate ("This software uses  libcurl : ") + build_config::libcurlCopyrightUrl,
    };
}

// Adds the label to the dialog but leaves ownership with the caller, who must keep the pointer: a
// destroyed JUCE component disappears from its parent.
std::unique_ptr<juce::Label> AboutDialog::makeLabel (const juce::String& text, float fontHeight)
{
    auto label = std::make_unique<juce::Label>();
    auto font = getApplicationFont();
    font.setHeight (fontHeight);
    label->setFont (font);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colour (palette::white));
    label->setText (text, juce::dontSendNotification);
    addAndMakeVisible (*label);
    return label;
}

void AboutDialog::setNotices (const juce::StringArray& notices)
{
    // Destroying the old labels also takes them off the dialog. The layout still refers to them
    // until resized() rebuilds it, so that call must follow.
    noticeLabels.clear();

    for (const auto& notice : notices)
        noticeLabels.push_back (makeLabel (notice, lineHeight));

    resized();
}

// The arguments are the people's names; the two office headings come from the build configuration.
// Calling this again replaces the header, headings and names.
void AboutDialog::setCredits (const juce::StringArray& firstOffice, const juce::StringArray& secondOffice)
{
    creditsHeaderLabel = makeLabel (juce::translate ("Brought to you by"), lineHeight);
    firstOfficeLabel = makeLabel (juce::translate (build_config::aboutFirstOffice), 16.0f);
    secondOfficeLabel = makeLabel (juce::translate (build_config::aboutSecondOffice), 16.0f);

    firstCreditLabels.clear();
    secondCreditLabels.clear();

    for (const auto& name : firstOffice)
        firstCreditLabels.push_back (makeLabel (name, lineHeight));

    for (const auto& name : secondOffice)
        secondCreditLabels.push_back (makeLabel (name, lineHeight));

    resized();
}

void AboutDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (palette::background));
}

// Fills the inner boxes first and the main box last. Flex items refer to the labels and boxes
// instead of copying them, so this must run again whenever labels are replaced.
void AboutDialog::rebuildLayout (float width)
{
    using Direction = juce::FlexBox::Direction;
    using Justify = juce::FlexBox::JustifyContent;

    // The two lines take 18 + 15 = 33 of the 40 pixels given to this box below, and spaceBetween
    // puts the remaining 7 between them.
    setUpCentredBox (titleBox, Direction::column, Justify::spaceBetween);
    titleBox.items.add (centred (*titleLabel, width, 18.0f));
    titleBox.items.add (centred (*versionLabel, width, 15.0f));

    // Stacks an office heading, an empty line and the names, in the order of the list.
    const auto fillColumn = [width] (juce::FlexBox& column, juce::Label& office,
                                     const std::vector<std::unique_ptr<juce::Label>>& people)
    {
        setUpCentredBox (column, Direction::column, Justify::center);
        column.items.add (centred (office, width, 16.0f));
        column.items.add (fixedItem (width, lineHeight));

        for (const auto& person : people)
            column.items.add (centred (*person, width, lineHeight));
    };

    fillColumn (firstCreditsColumn, *firstOfficeLabel, firstCreditLabels);
    fillColumn (secondCreditsColumn, *secondOfficeLabel, secondCreditLabels);

    setUpCentredBox (creditsRowBox, Direction::row, Justify::spaceBetween);
    creditsRowBox.items.add (centred (firstCreditsColumn, width * 0.5f, 180.0f));
    creditsRowBox.items.add (centred (secondCreditsColumn, width * 0.5f, 180.0f));

    // The 20 pixel header and the 180 pixel row add up to the 200 given to this box in the main
    // column.
    setUpCentredBox (creditsBox, Direction::column, Justify::spaceBetween);
    creditsBox.items.add (centred (*creditsHeaderLabel, width, 20.0f));
    creditsBox.items.add (centred (creditsRowBox, width / 1.5f, 180.0f));

    // A notice keeps its size and takes the lines it needs, clear of the edges: a translation is often
    // longer than the English line.
    setUpCentredBox (noticesBox, Direction::column, Justify::center);
    // The margin is taken off both sides, so a width of 600 leaves 560 for the text.
    const auto noticeWidth = width - 2.0f * noticeMargin;
    auto noticesHeight = 0.0f;

    for (const auto& notice : noticeLabels)
    {
        const auto height = (float)heightToShow (*notice, (int)noticeWidth, (int)lineHeight);
        noticesBox.items.add (centred (*notice, noticeWidth, height));
        noticesHeight += height;
    }

    setUpCentredBox (mainBox, Direction::column, Justify::center);
    // Equal minimum and maximum heights stop the flex layout from stretching or squeezing the
    // logo.
    mainBox.items.add (centred (*logo, 60.0f, 60.0f).withMinHeight (60.0f).withMaxHeight (60.0f));
    mainBox.items.add (fixedItem (width, 20.0f));
    mainBox.items.add (centred (titleBox, width, 40.0f));
    mainBox.items.add (fixedItem (width, 10.0f).withAlignSelf (juce::FlexItem::AlignSelf::center));
    mainBox.items.add (centred (creditsBox, width, 200.0f));
    // Notices totalling 56 pixels still get the minimum of 100, while a total of 140 makes the box
    // grow to 140.
    mainBox.items.add (centred (noticesBox, width, juce::jmax (noticesMinHeight, noticesHeight)));
    mainBox.items.add (centred (*copyrightLabel, width, lineHeight));
}

void AboutDialog::resized()
{
    // Called while the constructor is still adding children; lay out only once all exist.
    if (copyrightLabel == nullptr || creditsHeaderLabel == nullptr)
        return;

    rebuildLayout ((float)getWidth());
    mainBox.performLayout (getLocalBounds().toFloat());
}

} // namespace UI
