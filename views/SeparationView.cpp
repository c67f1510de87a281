/*
 * Builds the panel's controls, lays them out with nested flex boxes and keeps them in step with
 * two nodes of the value tree. A change of the shown project points the separation buttons at it;
 * a change in the engine node updates the status line, the progress value or the animation. The
 * menu button's click sets the menu's visibility, and the menu's change message turns the button
 * off again. The constructor creates all controls before it attaches and lays out, since both
 * steps use them.
 */
#include "views/SeparationView.h"

#include "foundation/analytics/AnalyticsEvents.h"
#include "foundation/fonts/ApplicationFonts.h"
#include "foundation/tree/Identifiers.h"
#include "service/Separation.h"
#include "service/SeparationStatus.h"
#include "ui/FlexLayout.h"
#include "ui/Palette.h"
#include "views/AnimationFrames.h"
#include "views/SeparationMenuView.h"
#include "views/ViewConstants.h"

namespace UI
{

namespace
{
constexpr float optionsFontHeight = 15.0f;
constexpr float statusFontHeight = 15.0f;
constexpr float optionsLabelWidth = 160.0f;
constexpr float optionsLabelHeight = 30.0f;
constexpr float edgeGrow = 0.01f;
constexpr float edgeMinWidth = 20.0f;
constexpr float menuGap = 30.0f;
constexpr float downOpacity = 0.8f;

// The menu and status side, and the same room left of the buttons, at the widest
constexpr double maxSideWidth = 300.0;
constexpr float minMenuRowWidth = 160.0f;
constexpr float buttonGrow = 0.5f;
constexpr float sideGrow = 1.0f;
// What the status column gives up of its side, beside half a button's width
constexpr double statusInset = 15.0;
constexpr double progressInset = 23.0;
// Holds the 30 of menuGap and 15 to spare: button, gap and status column together come to side -
// 15, whatever the button width.
constexpr double menuRowInset = 45.0;
constexpr float statusHeight = 17.0f;
constexpr float progressHeightShare = 0.25f; // of a button's height

const char* const optionsText = "Separation Options";
const char* const readyText = "Ready to process";
const char* const logInNeededText = "Log In needed";
const char* const menuTooltip = "Separation Menu";

} // namespace

SeparationView::SeparationView (KovraValueTree rootHandle, std::shared_ptr<SeparationMenuView> menu)
    : KovraValueTreeListener (rootHandle), rootTree (rootHandle), separationMenu (menu)
{
    JUCE_ASSERT_MESSAGE_THREAD

    optionsLabel.setText (TRANS (optionsText), juce::dontSendNotification);
    createSeparationButtons();

    optionsLabel.setFont (getApplicationFont().withHeight (optionsFontHeight));
    optionsLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (optionsLabel);

    menuIcon = AnimationFrames::getMenuIcon();
    menuFrames = AnimationFrames::getMenuFrames();
    createMenuButton();
    createStatus();

    // Attaching reads the shown project and sets up the separation buttons and the menu button, so
    // both must exist by now.
    attachTo (rootHandle);
    resized();
}

SeparationView::~SeparationView()
{
    JUCE_ASSERT_MESSAGE_THREAD

    stopTimer();

    // The main component lets the menu go first; a menu that is gone has nothing to unregister.
    if (auto menu = separationMenu.lock())
        menu->removeChangeListener (this);

    // The label must not keep a pointer to a look and feel that is about to be destroyed with this
    // view.
    statusLabel->setLookAndFeel (nullptr);
}

void SeparationView::createSeparationButtons()
{
    const auto typeCount = separations::getSeparationTypeCount();

    for (int type = 0; type < typeCount; ++type)
    {
        auto button = std::make_unique<SeparationButton> (type);
        const auto left = type > 0 ? juce::Button::ConnectedOnLeft : 0;
        // The outer buttons have a neighbour on one side only: of three types, type 0 joins on the
        // right, type 1 on both sides and type 2 on the left.
        const auto right = type < typeCount - 1 ? juce::Button::ConnectedOnRight : 0;
        button->setConnectedEdges (left | right);
        addAndMakeVisible (*button);
        separationButtons.push_back (std::move (button));
    }
}

void SeparationView::createMenuButton()
{
    menuButton = std::make_unique<ImageButtonEdged>();
    menuButton->setEnabled (false);
    showMenuImage (menuIcon);
    menuButton->setColour (juce::TextButton::buttonColourId, juce::Colour (palette::panel));
    menuButton->setColour (juce::ComboBox::outlineColourId, juce::Colour (palette::frame));
    menuButton->setWantsKeyboardFocus (false);
    // The button flips its toggle state before onClick runs, so menuButtonClicked() reads the new
    // state.
    menuButton->setClickingTogglesState (true);
    menuButton->setTooltip (TRANS (menuTooltip));
    menuButton->onClick = [this] { menuButtonClicked(); };

    if (auto menu = separationMenu.lock())
        menu->addChangeListener (this);

    menuButtonTracker =
        std::make_unique<juce::ButtonTracker> (*menuButton, analytics_events::buttonSeparationMenu);
    addAndMakeVisible (*menuButton);
}

void SeparationView::createStatus()
{
    statusLabel = std::make_unique<juce::Label>();
    statusLabel->setText (TRANS (readyText), juce::dontSendNotification);
    statusLabel->setFont (getApplicationFont().withHeight (statusFontHeight));
    statusLabel->setColour (juce::Label::textColourId, juce::Colour (palette::statusText));
    statusLabel->setJustificationType (juce::Justification::centredLeft);
    statusLabel->setMinimumHorizontalScale (1.0f);
    statusLabel->setLookAndFeel (&croppedLookAndFeel);
    addAndMakeVisible (*statusLabel);

    // The bar keeps a reference to progress and polls it, so propertyChanged() only has to write
    // the number. The member must outlive the bar, which its place before the bar in the class
    // ensures.
    progressBar = std::make_unique<juce::ProgressBar> (progress);
    progressBar->setPercentageDisplay (false);
    addAndMakeVisible (*progressBar);
}

void SeparationView::showMenuImage (const juce::Image& image)
{
    const auto none = juce::Colours::transparentBlack;
    menuButton->setImages (false, false, false, image, 1.0f, none, image, 1.0f, none, image, downOpacity,
                           none, 0.0f);
}

void SeparationView::menuButtonClicked()
{
    if (KovraValueTree::getInt (listenedTree(), ids::crtProject) == -1)
        return;

    if (auto menu = separationMenu.lock())
        menu->setVisible (menuButton->getToggleState());
}

void SeparationView::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    rootListener.attach (handle.tree);
    engineListener.attach (KovraValueTree::getChild (handle, ids::engine));

    // The listeners report later changes only, so the project shown at this moment has to be read
    // once here.
    showCurrentProject();
}

void SeparationView::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // A listener on the root also hears changes in the nodes below it, so the changed node is
    // checked as well as the property. A new engine state must not replace "Log In needed" or
    // "Ready to process", hence the tests of both flags.
    JUCE_ASSERT_MESSAGE_THREAD

    if (KovraValueTree::isSameType (changed, listenedTree()) && property == ids::crtProject)
        showCurrentProject();

    if (KovraValueTree::isSameType (changed, engineTree()))
    {
        if (property == ids::working || property == ids::waiting)
            showEngineActivity();
        else if (property == ids::progression)
            progress = KovraValueTree::getDouble (engineTree(), ids::progression);
        else if (property == ids::state && ! KovraValueTree::getBool (engineTree(), ids::waiting) &&
                 KovraValueTree::getBool (engineTree(), ids::working))
            updateStatusLine (KovraValueTree::getInt (engineTree(), ids::projectId));
    }

    // A new name of the project whose job is shown appears at once.
    if (property == ids::projectName && changed.hasProperty (ids::projectId) &&
        KovraValueTree::getInt (changed, ids::projectId) == displayedProjectIndex &&
        ! KovraValueTree::getBool (engineTree(), ids::waiting) &&
        KovraValueTree::getBool (engineTree(), ids::working))
        updateStatusLine (displayedProjectIndex);
}

void SeparationView::showCurrentProject()
{
    const auto shown = KovraValueTree::getInt (listenedTree(), ids::crtProject);

    for (auto& button : separationButtons)
    {
        // -1 stands for no project. Otherwise each button gets the root handle prefixed with the
        // shown project's index.
        if (shown == -1)
            button->detach();
        else
            button->attachTo (KovraValueTree::withIndexPrefix (rootTree, shown));
    }

    menuButton->setEnabled (shown != -1);
}

// Turns the two flags into text and animation: neither gives "Ready to process", working alone the
// job's line, both "Log In needed". Waiting without working leaves the text as it was. The
// animation runs in the second case only.
void SeparationView::showEngineActivity()
{
    const auto waiting = KovraValueTree::getBool (engineTree(), ids::waiting);
    const auto working = KovraValueTree::getBool (engineTree(), ids::working);

    if (! waiting && ! working)
        statusLabel->setText (TRANS (readyText), juce::dontSendNotification);
    else if (! waiting)
        updateStatusLine (KovraValueTree::getInt (engineTree(), ids::projectId));
    else if (working)
        statusLabel->setText (TRANS (logInNeededText), juce::dontSendNotification);

    if (working && ! waiting)
        startAnimation();
    else
        stopAnimation();
}

void SeparationView::updateStatusLine (int projectIndex)
{
    if (projectIndex == -1)
        return;

    // Remembered so that propertyChanged() can tell whether a renamed project is the one in the
    // status line.
    displayedProjectIndex = projectIndex;
    const auto project =
        KovraValueTree::getChild (KovraValueTree::withIndexPrefix (rootTree, projectIndex), ids::project);
    const auto name = KovraValueTree::getString (project, ids::projectName);
    const auto state = KovraValueTree::getInt (engineTree(), ids::state);
    const auto statusName = getSeparationStatusName (state);

    // Failed, missing, cancelled and finished-and-moved jobs have no status text.
    statusLabel->setText (statusName.isNotEmpty() ? TRANS (statusName) + " | " + name : juce::String(),
                          juce::dontSendNotification);
}

void SeparationView::startAnimation()
{
    frameIndex = 0;
    // 25 ms between frames gives about 40 a second; calling this again while it runs starts over
    // at the first frame.
    startTimer (animationPeriodMs);
}

void SeparationView::stopAnimation()
{
    showMenuImage (menuIcon);
    stopTimer();
}

void SeparationView::timerCallback()
{
    if (menuButton != nullptr && juce::isPositiveAndBelow (frameIndex, (int)menuFrames.size()))
        showMenuImage (menuFrames[(size_t)frameIndex]);

    // Wraps after the last frame: with 10 frames, index 9 is shown and then becomes 0. With no
    // frames the check above shows nothing and the index stays 0.
    if (++frameIndex >= (int)menuFrames.size())
        frameIndex = 0;
}

// Brings the toggle state in line with the hidden menu without notifying, so menuButtonClicked()
// does not run. Under the mouse the state must stay on: the click that follows flips it to off,
// whereas a cleared state would flip to on and open the menu again.
void SeparationView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A press on the button itself closes the menu through the button's own click.
    if (! menuButton->isMouseOver (false))
        menuButton->setToggleState (false, juce::dontSendNotification);
}

int SeparationView::getMenuButtonY() const
{
    return menuButton->getY();
}

int SeparationView::getMenuButtonRight() const
{
    return menuButton->getRight();
}

// Buttons drawn by another look and feel are skipped. If none can be measured the result is 0, and
// widestButtonWidth() falls back to separationButtonWidth.
int SeparationView::widestCaptionWidth() const
{
    auto widest = 0;

    for (const auto& button : separationButtons)
        if (auto* look = dynamic_cast<LookAndFeelKovraStems*> (&button->getLookAndFeel()))
            widest = juce::jmax (widest, look->getWidthToShowText (*button));

    return widest;
}

int SeparationView::widestButtonWidth() const
{
    // A translated type name longer than the English ones widens every button alike, rather than
    // showing that one smaller than its neighbours.
    return juce::jmax (separationButtonWidth, widestCaptionWidth());
}

void SeparationView::resized()
{
    using Direction = juce::FlexBox::Direction;
    using Items = juce::FlexBox::AlignItems;
    using Justify = juce::FlexBox::JustifyContent;

    const auto bw = (double)widestButtonWidth();
    const auto bh = (float)separationButtonHeight;
    const auto buttons = (double)separationButtons.size();
    // Half of what the buttons leave over, at most 300. Four buttons of 100 in a panel 900 wide
    // give (900 - 400) / 2 = 250; at 1200 the result of 400 is cut to 300.
    const auto side = (float)juce::jmin (((double)getWidth() - buttons * bw) / 2.0, maxSideWidth);

    // The room the row below leaves the buttons, against what their longest name needs: a translation
    // longer than the English names takes it from the space that centres the buttons.
    const auto leftForButtons = (float)getWidth() - 4.0f * edgeMinWidth - 2.0f * side;
    // In the 900 wide example 900 - 80 - 500 leaves 320. Four captions of 90 need 360, so 40 are
    // missing.
    const auto captionShortfall =
        juce::jmax (0.0f, (float)(widestCaptionWidth() * (int)separationButtons.size()) - leftForButtons);

    auto statusColumn = makeBox (Direction::column, Items::stretch, Justify::spaceBetween);
    statusColumn.items.add (fixedItem (*statusLabel, (float)(side - bw / 2.0 - statusInset), statusHeight));
    statusColumn.items.add (centred (
        fixedItem (*progressBar, (float)(side - bw / 2.0 - progressInset), bh * progressHeightShare)));

    auto menuRow = makeBox (Direction::row, Items::stretch, Justify::center);
    menuRow.items.add (fixedItem (*menuButton, (float)(bw / 2.0), bh));
    menuRow.items.add (juce::FlexItem().withWidth (menuGap));
    menuRow.items.add (fixedItem (statusColumn, (float)(side - bw / 2.0 - menuRowInset), bh));

    auto buttonRow = makeBox (Direction::row, Items::stretch, Justify::center);

    for (auto& button : separationButtons)
        buttonRow.items.add (juce::FlexItem (*button)
                                 .withFlex (buttonGrow)
                                 .withMinWidth ((float)(bw / 2.0))
                                 .withMaxWidth ((float)bw)
                                 .withMinHeight (bh)
                                 .withMaxHeight (bh));

    // This item is added four times below, which leftForButtons counts as 4 * edgeMinWidth; the
    // two must change together.
    const auto edge = flexibleSpace (edgeGrow).withMinWidth (edgeMinWidth);
    auto outer = makeBox (Direction::row, Items::center, Justify::spaceBetween);
    outer.items.add (edge);
    outer.items.add (edge);
    // This space and the options label together match side, the menu row's maximum, which centres
    // the buttons. In the example it may reach 250 - 160 = 90, or 50 after the shortfall of 40.
    // The jmax stops a negative width when side is smaller than the label.
    outer.items.add (flexibleSpace (sideGrow)
                         .withMinWidth (0.0f)
                         .withMaxWidth (juce::jmax (0.0f, side - optionsLabelWidth - captionShortfall))
                         .withHeight (bh));
    outer.items.add (fixedItem (optionsLabel, optionsLabelWidth, optionsLabelHeight));
    outer.items.add (juce::FlexItem (buttonRow)
                         .withFlex (buttonGrow)
                         .withMaxWidth ((float)(buttons * bw))
                         .withHeight (bh));
    outer.items.add (edge);
    outer.items.add (juce::FlexItem (menuRow)
                         .withFlex (sideGrow)
                         .withMinWidth (minMenuRowWidth)
                         .withMaxWidth (side)
                         .withHeight (bh));
    outer.items.add (edge);

    // Flex items hold only a pointer to a nested box, so the boxes above must still be alive here,
    // where they are laid out along with the outer one.
    outer.performLayout (getLocalBounds());
}

} // namespace UI
