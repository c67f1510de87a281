#include "views/SeparationMenuItem.h"

#include "foundation/analytics/AnalyticsEvents.h"
#include "foundation/fonts/ApplicationFonts.h"
#include "foundation/tree/Identifiers.h"
#include "service/Separation.h"
#include "service/SeparationStatus.h"

namespace UI
{

namespace
{
constexpr float nameFontHeight = 17.0f;
constexpr float detailFontHeight = 16.0f;
constexpr int cancelButtonSize = 15;
constexpr int cancelButtonStartWidth = 30;
constexpr int cancelButtonStartHeight = 20;

/** A diagonal cross with square arm ends, drawn in black. */
const char* const cancelIconSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 96 96">)"
    R"(<polygon fill="#000000" points="96,14 82,0 48,34 14,0 0,14 34,48 0,82 14,96 48,62 82,96 96,82 62,48"/></svg>)";

const juce::Colour iconBlack (0xff000000);
const juce::Colour iconGrey (0xff808080);
const juce::Colour iconWhite (0xffffffff);

juce::FlexItem fixedItem (float width, float height)
{
    return juce::FlexItem().withWidth (width).withHeight (height).withFlex (0.0f, 1.0f);
}

juce::FlexBox centredBox (juce::FlexBox::Direction direction)
{
    juce::FlexBox box;
    box.flexDirection = direction;
    box.alignContent = juce::FlexBox::AlignContent::center;
    box.alignItems = juce::FlexBox::AlignItems::center;
    box.justifyContent = juce::FlexBox::JustifyContent::center;
    return box;
}
} // namespace

SeparationMenuItem::SeparationMenuItem (KovraValueTree projectHandle, juce::String name, int type)
    : KovraValueTreeListener (projectHandle), separationType (type), projectName (std::move (name))
{
    JUCE_ASSERT_MESSAGE_THREAD

    nameLabel = std::make_unique<juce::Label>();
    nameLabel->setFont (getApplicationFont().withHeight (nameFontHeight));
    nameLabel->setText (projectName, juce::dontSendNotification);
    nameLabel->setLookAndFeel (&croppedLookAndFeel);
    addAndMakeVisible (*nameLabel);

    detailLabel = std::make_unique<juce::Label>();
    detailLabel->setFont (getApplicationFont().withHeight (detailFontHeight));
    detailLabel->setColour (juce::Label::textColourId, juce::Colour (detailColour));
    updateStatusText();
    addAndMakeVisible (*detailLabel);

    progressBar = std::make_unique<juce::ProgressBar> (progress);
    progressBar->setPercentageDisplay (false);
    progressBar->setColour (juce::ProgressBar::foregroundColourId, juce::Colour (progressColour));
    progressBar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour (progressBackground));
    addAndMakeVisible (*progressBar);

    createCancelButton();
    attachTo (projectHandle);
}

SeparationMenuItem::~SeparationMenuItem()
{
    JUCE_ASSERT_MESSAGE_THREAD

    nameLabel->setLookAndFeel (nullptr);
}

void SeparationMenuItem::createCancelButton()
{
    cancelIcon = juce::Drawable::createFromImageData (cancelIconSvg, std::strlen (cancelIconSvg));
    cancelIcon->replaceColour (iconBlack, iconGrey);
    cancelIconOver = cancelIcon->createCopy();
    cancelIconOver->replaceColour (iconGrey, iconWhite);

    cancelButton = std::make_unique<juce::DrawableButton> (juce::String(),
                                                           juce::DrawableButton::ImageOnButtonBackground);
    cancelButton->setImages (cancelIcon.get(), cancelIconOver.get());
    cancelButton->setSize (cancelButtonStartWidth, cancelButtonStartHeight);
    cancelButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (cancelBackground));
    cancelButton->onClick = [this] { postCancel(); };
    addAndMakeVisible (*cancelButton);

    cancelTracker =
        std::make_unique<juce::ButtonTracker> (*cancelButton, analytics_events::buttonSeparationMenuCancel);
}

void SeparationMenuItem::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    projectListener.attach (KovraValueTree::getChild (handle, ids::project));
}

void SeparationMenuItem::updateStatusText()
{
    const auto status = getSeparationStatusName (jobState);

    detailLabel->setText (status.isNotEmpty() ? TRANS (separations::getSeparationName (separationType)) +
                                                    " | " + TRANS (status)
                                              : juce::String(),
                          juce::dontSendNotification);
}

void SeparationMenuItem::setJobState (int state)
{
    jobState = state;
    updateStatusText();
}

void SeparationMenuItem::setProjectName (const juce::String& name)
{
    projectName = name;
    nameLabel->setText (projectName, juce::dontSendNotification);
}

void SeparationMenuItem::postCancel()
{
    // Carried out after the click: the project's answer destroys this item, and with it the button
    // whose click is still running.
    juce::MessageManager::callAsync (
        [item = juce::WeakReference<SeparationMenuItem> (this)]
        {
            if (auto* alive = item.get())
                alive->cancel();
        });
}

void SeparationMenuItem::cancel()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Nothing of the item is touched after the write: the project's answer destroys it.
    requestCancel (projectTree(), separationType, this);
}

void SeparationMenuItem::requestCancel (juce::ValueTree projectNode, int type,
                                        juce::ValueTree::Listener* writer)
{
    auto toCancel = KovraValueTree::getIntArray (projectNode, ids::separationToCancel);
    toCancel.add (type);
    KovraValueTree::setIntArrayExcludingListener (projectNode, writer, ids::separationToCancel, toCancel);
}

void SeparationMenuItem::resized()
{
    const auto width = (float)getWidth();
    const auto height = (float)getHeight();
    const auto textWidth = width - 50.0f;

    auto textColumn = centredBox (juce::FlexBox::Direction::column);
    textColumn.items.add (
        juce::FlexItem (*nameLabel).withWidth (textWidth).withHeight (nameFontHeight).withFlex (0.0f, 1.0f));
    textColumn.items.add (fixedItem (textWidth, 2.0f));
    textColumn.items.add (juce::FlexItem (*detailLabel)
                              .withWidth (textWidth)
                              .withHeight (detailFontHeight)
                              .withFlex (0.0f, 1.0f));
    textColumn.items.add (fixedItem (textWidth, 4.0f));
    textColumn.items.add (
        juce::FlexItem (*progressBar).withWidth (textWidth).withHeight (7.0f).withFlex (0.0f, 1.0f));
    textColumn.items.add (fixedItem (textWidth, 4.0f));

    auto buttonColumn = centredBox (juce::FlexBox::Direction::column);
    buttonColumn.items.add (juce::FlexItem().withHeight ((float)(getHeight() / 2)).withFlex (0.0f, 1.0f));
    buttonColumn.items.add (juce::FlexItem (*cancelButton)
                                .withWidth ((float)cancelButtonSize)
                                .withHeight ((float)cancelButtonSize)
                                .withFlex (0.0f, 1.0f));

    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.flexWrap = juce::FlexBox::Wrap::noWrap;
    row.alignContent = juce::FlexBox::AlignContent::spaceBetween;
    row.alignItems = juce::FlexBox::AlignItems::center;
    row.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    row.items.add (
        juce::FlexItem (textColumn).withWidth (width - 30.0f).withHeight (height).withFlex (0.0f, 1.0f));
    // Sized like the button and the item: an item of no size gets no height in a centred row,
    // which would squash the button to nothing.
    row.items.add (juce::FlexItem (buttonColumn)
                       .withWidth ((float)cancelButtonSize)
                       .withHeight (height)
                       .withFlex (0.0f, 1.0f));
    row.items.add (juce::FlexItem().withWidth (5.0f).withFlex (0.0f, 1.0f));

    row.performLayout (getLocalBounds());
}

} // namespace UI
