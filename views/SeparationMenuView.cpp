/*
 * Frames the list of separations with a header line, a scroll area and a button that cancels
 * everything, and hides itself when the mouse is pressed elsewhere. Engine changes come through
 * propertyChanged and rewrite the header, while the list gets the root handle and follows the
 * model by itself. The view owns the list and lends it to the viewport, so the destructor has to
 * take it back. It also registers with the desktop for mouse presses and must deregister before it
 * goes.
 */
#include "views/SeparationMenuView.h"

#include "foundation/analytics/AnalyticsEvents.h"
#include "foundation/fonts/ApplicationFonts.h"
#include "foundation/tree/Identifiers.h"
#include "ui/FlexLayout.h"

namespace UI
{

namespace
{
// resized places lines[0] and lines[1] by index, so there must be at least two.
constexpr int lineCount = 2;
constexpr float lineThickness = 2.0f;
constexpr float sideMargin = 10.0f;
constexpr float headerHeight = 40.0f;
constexpr float buttonGap = 9.0f;
constexpr float bottomGap = 5.0f;
// A minimum: cancelAllButtonWidth widens the button when its text needs more.
constexpr float cancelAllWidth = 100.0f;
constexpr float cancelAllHeight = 25.0f;
constexpr float outlineBrightness = 0.4f;

/** The list's share of the height: all but the two lines, "Cancel All" with its gaps, and the header. */
constexpr float fixedHeights = 2.0f * lineThickness + cancelAllHeight + 67.0f;

const char* const idleText = "No Separation Currently Running";
const char* const waitingForLogInText = "Waiting for the user to log in";
const char* const processingText = "Processing";
const char* const oneRemainingText = "Separation remaining";
const char* const manyRemainingText = "Separations remaining";
const char* const cancelAllText = "Cancel All";
} // namespace

SeparationMenuView::SeparationMenuView (KovraValueTree rootHandle) : KovraValueTreeListener (rootHandle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (int i = 0; i < lineCount; ++i)
    {
        lines.push_back (std::make_unique<LineSeparation> (lineThickness));
        addAndMakeVisible (*lines.back());
    }

    headerLabel = std::make_unique<juce::Label>();
    headerLabel->setFont (getApplicationFont());
    // This text stands until a change of working, pendingCount or waiting makes showEngineSummary
    // replace it.
    headerLabel->setText (TRANS (idleText), juce::dontSendNotification);
    addAndMakeVisible (*headerLabel);

    separationList = std::make_unique<SeparationMenu> (rootHandle);

    viewport = std::make_unique<juce::Viewport>();
    // The false keeps ownership with separationList; with true the viewport would delete the list
    // as well.
    viewport->setViewedComponent (separationList.get(), false);
    addAndMakeVisible (*viewport);

    cancelAllButton = std::make_unique<juce::TextButton> (TRANS (cancelAllText));
    cancelAllButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (cancelAllColour));
    cancelAllButton->setColour (juce::TextButton::buttonColourId, juce::Colour (cancelAllColour));
    cancelAllButton->setColour (juce::ComboBox::outlineColourId, juce::Colour (cancelAllOutline));
    cancelAllButton->onClick = [this] { separationList->cancelAll(); };
    addAndMakeVisible (*cancelAllButton);
    cancelAllTracker = std::make_unique<juce::ButtonTracker> (
        *cancelAllButton, analytics_events::buttonSeparationMenuCancelAll);

    attachTo (rootHandle);

    // Hears presses on every window of the program; removed again by the destructor.
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

SeparationMenuView::~SeparationMenuView()
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    // Takes the list out of the viewport, so that no pointer to it remains there, whichever of the
    // two is destroyed first.
    viewport->setViewedComponent (nullptr, false);
}

void SeparationMenuView::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    engineListener.attach (KovraValueTree::getChild (handle, ids::engine));
}

void SeparationMenuView::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (KovraValueTree::isSameType (changed, engineTree()) &&
        (property == ids::working || property == ids::pendingCount || property == ids::waiting))
        showEngineSummary();
}

// The checks run in order of weight: an engine that is not working shows the idle text even if
// waiting is set, and waiting hides the count. The job in progress is not part of pendingCount, so
// one is added: 0 gives "Processing - 1 Separation remaining", 2 gives "Processing - 3 Separations
// remaining", before translation.
void SeparationMenuView::showEngineSummary()
{
    const auto waiting = KovraValueTree::getBool (engineTree(), ids::waiting);
    const auto working = KovraValueTree::getBool (engineTree(), ids::working);
    juce::String text;

    if (! working)
        text = TRANS (idleText);
    else if (waiting)
        text = TRANS (waitingForLogInText);
    else if (const auto pending = KovraValueTree::getInt (engineTree(), ids::pendingCount); pending == 0)
        text = TRANS (processingText) + " - 1 " + TRANS (oneRemainingText);
    else
        text = TRANS (processingText) + " - " + juce::String (pending + 1) + " " + TRANS (manyRemainingText);

    headerLabel->setText (text, juce::dontSendNotification);
}

void SeparationMenuView::mouseDown (const juce::MouseEvent&)
{
    // Passing true counts the child components as part of the view, so a press on the list or on
    // the button does not close it. A hidden view returns here too, so presses made while it is
    // closed send no message.
    if (isMouseOver (true) || ! isVisible())
        return;

    setVisible (false);
    // Sent after hiding, and delivered later from the message loop, so a listener that asks then
    // finds the view already hidden unless it was shown again in between.
    sendChangeMessage();
}

// A translated text that needs 130 pixels gets 130, one that needs 80 still gets 100.
float SeparationMenuView::cancelAllButtonWidth() const
{
    return juce::jmax (cancelAllWidth, (float)cancelAllButton->getBestWidthForHeight ((int)cancelAllHeight));
}

void SeparationMenuView::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colour (LineSeparation::lineColour).brighter (outlineBrightness));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void SeparationMenuView::resized()
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto innerWidth = w - 2.0f * sideMargin;

    // Room for the scroll bar is taken off even when none is showing, so the items never lie under
    // it or need sideways scrolling. With a bar of 8 pixels, a view 400 wide gives a list of 372.
    // The height is passed back unchanged, because the list sets it from its number of entries.
    separationList->setSize (getWidth() - viewport->getScrollBarThickness() - (int)(2.0f * sideMargin),
                             separationList->getHeight());

    auto box = centredBox (juce::FlexBox::Direction::column);
    const auto item = [] (juce::Component& c, float itemWidth, float itemHeight)
    { return fixedItem (c, itemWidth, itemHeight); };
    const auto gap = [innerWidth] (float gapHeight) { return fixedItem (innerWidth, gapHeight); };

    box.items.add (item (*headerLabel, innerWidth, headerHeight));
    box.items.add (item (*lines[0], innerWidth, lineThickness));
    // fixedHeights is 4 + 25 + 67 = 96, so a view 300 high gives the list 204. The view has to be
    // higher than 96 pixels for the list to get any height.
    box.items.add (item (*viewport, innerWidth, h - fixedHeights));
    box.items.add (item (*lines[1], innerWidth, lineThickness));
    box.items.add (gap (buttonGap));
    // In a column, flexEnd moves the button to the right edge while the other rows keep their
    // centring.
    box.items.add (item (*cancelAllButton, cancelAllButtonWidth(), cancelAllHeight)
                       .withAlignSelf (juce::FlexItem::AlignSelf::flexEnd));
    box.items.add (gap (bottomGap));

    // The margins come off one after the other, each time stopping at 0, so a view narrower than
    // 20 pixels gives an empty box and not a negative width. At 400 the result is 380, the same as
    // innerWidth.
    const auto boxWidth = juce::jmax (juce::jmax (w - sideMargin, 0.0f) - sideMargin, 0.0f);
    box.performLayout (juce::Rectangle<float> (sideMargin, 0.0f, boxWidth, h));
}

} // namespace UI
