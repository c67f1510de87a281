/*
 * Builds and lays out the row for one separation and turns its cancel button into a request in the
 * project's node. Name, job state and progress are pushed in through setters; the project's node
 * is used for the cancel request, not for what is displayed. A cancel click passes through
 * postCancel and a queued message to cancel and then requestCancel, so the write that can destroy
 * the item starts after the click has ended. The constructor makes the child components before
 * attaching, and resized sets two columns side by side.
 */
#include "views/SeparationMenuItem.h"

#include "foundation/analytics/AnalyticsEvents.h"
#include "foundation/fonts/ApplicationFonts.h"
#include "foundation/tree/Identifiers.h"
#include "service/Separation.h"
#include "service/SeparationStatus.h"
#include "ui/FlexLayout.h"
#include "ui/Palette.h"

namespace UI
{

namespace
{
// With the gaps, the text column is 17 + 2 + 16 + 4 + 7 + 4 = 50 pixels high and has to fit into
// the itemHeight of 65. Changes to these heights must keep within that.
constexpr float nameFontHeight = 17.0f;
constexpr float detailFontHeight = 16.0f;
constexpr int cancelButtonSize = 15;
// The button's size until the first layout, which makes it cancelButtonSize in both directions.
constexpr int cancelButtonStartWidth = 30;
constexpr int cancelButtonStartHeight = 20;

// The text column's width is the item's less this; the cancel column and a margin share the rest
constexpr float textInset = 50.0f;
// The column is 20 pixels wider than the texts inside it, which are narrower than the item by
// textInset.
constexpr float textColumnInset = 30.0f;
constexpr float rightMargin = 5.0f;
constexpr float nameGap = 2.0f;
constexpr float detailGap = 4.0f;
constexpr float progressHeight = 7.0f;

/** A diagonal cross with square arm ends, drawn in black. */
const char* const cancelIconSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 96 96">)"
    R"(<polygon fill="#000000" points="96,14 82,0 48,34 14,0 0,14 34,48 0,82 14,96 48,62 82,96 96,82 62,48"/></svg>)";

} // namespace

SeparationMenuItem::SeparationMenuItem (KovraValueTree projectHandle, juce::String name, int type)
    : KovraValueTreeListener (projectHandle), separationType (type), projectName (std::move (name))
{
    JUCE_ASSERT_MESSAGE_THREAD

    nameLabel = std::make_unique<juce::Label>();
    nameLabel->setFont (getApplicationFont().withHeight (nameFontHeight));
    // Reads the member, because name has been moved from by this point.
    nameLabel->setText (projectName, juce::dontSendNotification);
    nameLabel->setLookAndFeel (&croppedLookAndFeel);
    addAndMakeVisible (*nameLabel);

    detailLabel = std::make_unique<juce::Label>();
    detailLabel->setFont (getApplicationFont().withHeight (detailFontHeight));
    detailLabel->setColour (juce::Label::textColourId, juce::Colour (palette::statusText));
    updateStatusText();
    addAndMakeVisible (*detailLabel);

    // The bar holds a reference to progress and polls it, so setProgress has nothing to do but
    // store the number. progress is declared before the bar and therefore outlives it.
    progressBar = std::make_unique<juce::ProgressBar> (progress);
    progressBar->setPercentageDisplay (false);
    addAndMakeVisible (*progressBar);

    createCancelButton();
    attachTo (projectHandle);
}

// The label must let go of the look-and-feel first, since JUCE asserts when one is deleted while a
// component still uses it.
SeparationMenuItem::~SeparationMenuItem()
{
    JUCE_ASSERT_MESSAGE_THREAD

    nameLabel->setLookAndFeel (nullptr);
}

void SeparationMenuItem::createCancelButton()
{
    cancelIcon = juce::Drawable::createFromImageData (cancelIconSvg, std::strlen (cancelIconSvg));
    cancelIcon->replaceColour (juce::Colour (palette::black), juce::Colour (palette::grey));
    // Copied after black has become grey, so the next call has to look for grey. A copy taken
    // before the first replacement would still be black and would not turn white.
    cancelIconOver = cancelIcon->createCopy();
    cancelIconOver->replaceColour (juce::Colour (palette::grey), juce::Colour (palette::white));

    cancelButton = std::make_unique<juce::DrawableButton> (juce::String(),
                                                           juce::DrawableButton::ImageOnButtonBackground);
    cancelButton->setImages (cancelIcon.get(), cancelIconOver.get());
    cancelButton->setSize (cancelButtonStartWidth, cancelButtonStartHeight);
    cancelButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (palette::background));
    cancelButton->onClick = [this] { postCancel(); };
    addAndMakeVisible (*cancelButton);

    // The tracker refers to the button, so it is made after it; being declared after it as well,
    // it is destroyed first.
    cancelTracker =
        std::make_unique<juce::ButtonTracker> (*cancelButton, analytics_events::buttonSeparationMenuCancel);
}

void SeparationMenuItem::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    projectListener.attach (KovraValueTree::getChild (handle, ids::project));
}

// An empty status clears the whole line, the type's name included. The constructor calls this once
// detailLabel exists, so the line already reflects job state 0 before any report comes.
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
            // The weak reference becomes null when the item is destroyed, so a message still
            // queued then, say from a second quick click, does nothing.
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

// Static, so that SeparationMenu::cancelAll can use it without going through an item. projectNode
// is a handle of its own on the shared node and stays valid if the calling item is destroyed
// during the write. Appending keeps earlier requests: {2} with type 5 becomes {2, 5}.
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
    const auto textWidth = width - textInset;

    auto textColumn = centredBox (juce::FlexBox::Direction::column);
    textColumn.items.add (fixedItem (*nameLabel, textWidth, nameFontHeight));
    textColumn.items.add (fixedItem (textWidth, nameGap));
    textColumn.items.add (fixedItem (*detailLabel, textWidth, detailFontHeight));
    textColumn.items.add (fixedItem (textWidth, detailGap));
    textColumn.items.add (fixedItem (*progressBar, textWidth, progressHeight));
    textColumn.items.add (fixedItem (textWidth, detailGap));

    auto buttonColumn = centredBox (juce::FlexBox::Direction::column);
    // An empty spacer of half the item's height, 65 / 2 = 32 in whole numbers, pushes the button
    // below the middle.
    buttonColumn.items.add (juce::FlexItem().withHeight ((float)(getHeight() / 2)));
    buttonColumn.items.add (fixedItem (*cancelButton, (float)cancelButtonSize, (float)cancelButtonSize));

    // The row refers to the two columns and does not copy them, so both must be filled by now and
    // stay in scope until performLayout.
    auto row = makeBox (juce::FlexBox::Direction::row, juce::FlexBox::AlignItems::center,
                        juce::FlexBox::JustifyContent::spaceBetween);
    row.alignContent = juce::FlexBox::AlignContent::spaceBetween;
    // In an item 300 pixels wide the column takes 270, the button 15 and the margin 5. That leaves
    // 10, which spaceBetween splits into two gaps of 5.
    row.items.add (fixedItem (textColumn, width - textColumnInset, height));
    // Sized like the button and the item: an item of no size gets no height in a centred row,
    // which would squash the button to nothing.
    row.items.add (fixedItem (buttonColumn, (float)cancelButtonSize, height));
    row.items.add (juce::FlexItem().withWidth (rightMargin));

    row.performLayout (getLocalBounds());
}

} // namespace UI
