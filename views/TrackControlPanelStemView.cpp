/*
 * Ties one stem's controls to its tree node in both directions. The constructor creates the
 * controls first, then attachTo fills them from the node, and only then are the layout and the
 * click trackers built, because they need the label text and the stem's type. A click or a drag
 * goes to the node through write(), which leaves this panel out, so handlers refresh dependent
 * controls themselves. Changes made elsewhere arrive in propertyChanged and are shown through the
 * same setters that attachTo uses. The De-bleed controls also depend on the active flag, which is
 * kept here and not in the node.
 */
#include "views/TrackControlPanelStemView.h"

#include "foundation/analytics/AnalyticsEvents.h"
#include "foundation/fonts/ApplicationFonts.h"
#include "foundation/tree/Identifiers.h"
#include "model/StemType.h"
#include "ui/FlexLayout.h"
#include "ui/Palette.h"
#include "views/ViewConstants.h"

#include <BinaryData.h>
#include <cmath>

namespace UI
{

namespace
{
using namespace view_constants;

constexpr int smallButtonWidth = 30;
constexpr int smallButtonHeight = 20;
constexpr float rowWidth = 175.0f;
constexpr float rowHeight = 20.0f;
constexpr float nameWidth = 100.0f;
// Two rows of 20 px and the 2 px that spaceBetween leaves between them.
constexpr float upperBlockHeight = 42.0f;
// Together with the label padding this makes up the row: 165 + 10 = 175. Change one of the three
// and the others must follow.
constexpr float strengthAndButtonWidth = 165.0f;
constexpr float debleedLabelPadding = 10.0f;
constexpr float spacerMaxHeight = 10.0f;
constexpr int debleedEdgeIndent = 3;
constexpr double strengthMinimum = 0.2;
constexpr double strengthMaximum = 50.0;
// A skew below 1 gives low strengths more of the track. By JUCE's formula the default 4.0 lies at
// ((4 - 0.2) / 49.8) ^ 0.3, about 0.46, near the middle instead of at 8 percent.
constexpr double strengthSkew = 0.3;
constexpr int popupTimeoutMs = 2000;
constexpr juce::uint32 debleedOnColour = palette::silver;
constexpr float colourDarkening = 0.2f;

/** The stem type of a node that gives no valid one; it names no stem. */
constexpr int noStemType = 5;

constexpr auto buttonItemWidth = (float)smallButtonWidth;
constexpr auto buttonItemHeight = (float)smallButtonHeight;
} // namespace

TrackControlPanelStemView::TrackControlPanelStemView (KovraValueTree stemHandle, const juce::String& title,
                                                      juce::Colour rowColour, juce::KeyPress key)
    : TrackControlPanelView (stemHandle, title), colour (rowColour), shortcutKey (key)
{
    // The order matters: attachTo recolours icons and moves sliders made by the calls above it,
    // buildLayout measures the De-bleed label's text, and createTrackers reads the type from the
    // attached node.
    createSoloAndMute();
    createVolumeSlider();
    createDebleedRow();
    attachTo (stemHandle);
    buildLayout();
    createTrackers();
}

TrackControlPanelStemView::~TrackControlPanelStemView()
{
    // Flex items hold bare pointers to the controls and to the nested boxes, so they are dropped
    // while their targets still exist.
    for (auto* box : {&rootBox, &soloMuteBox, &nameRow, &upperBlock, &volumeRow, &debleedRow})
        box->items.clear();
}

void TrackControlPanelStemView::createSoloAndMute()
{
    const std::pair<juce::TextButton*, const char*> buttons[] = {{&soloButton, "Solo"},
                                                                 {&muteButton, "Mute"}};

    for (const auto& [button, tooltip] : buttons)
    {
        // The button flips its state before onClick runs, so the handlers below read the new
        // state.
        button->setClickingTogglesState (true);
        button->setWantsKeyboardFocus (false);
        setTextButtonColours (*button);
        button->setTooltip (juce::translate (tooltip));
        addAndMakeVisible (*button);
    }

    // The inner edges are drawn as joined; buildLayout gives the pair exactly two button widths,
    // so no gap opens between them.
    soloButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    muteButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    soloButton.onClick = [this] { writeSoloState(); };
    muteButton.onClick = [this] { write (stemNode(), ids::mute, muteButton.getToggleState()); };
}

void TrackControlPanelStemView::createVolumeSlider()
{
    // The notification is asynchronous: the handler set below runs from the message loop, after
    // the constructor, and reads the slider then. What it writes is therefore the gain that
    // attachTo has shown by that time, not this starting 1.0.
    volumeSlider.setValue (1.0, juce::sendNotificationAsync);
    // The value bubble shows during a drag but not on hover.
    volumeSlider.setPopupDisplayEnabled (true, false, this, popupTimeoutMs);
    volumeSlider.onValueChange = [this] { write (stemNode(), ids::gain, volumeSlider.getValue()); };
    volumeSlider.setTooltip (juce::translate ("Volume"));
    addAndMakeVisible (volumeSlider);
}

void TrackControlPanelStemView::createDebleedRow()
{
    setUpLabel (debleedLabel, juce::translate ("De-bleed"));
    addAndMakeVisible (debleedLabel);

    strengthSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The range has to be set before a value, since a JUCE slider clamps values to its range. The
    // interval 0.0 means no steps.
    strengthSlider.setRange (strengthMinimum, strengthMaximum, 0.0);
    strengthSlider.setValue (defaultStrength, juce::sendNotificationAsync);
    strengthSlider.setSkewFactor (strengthSkew, false);
    strengthSlider.setColour (juce::Slider::trackColourId, colour.darker (colourDarkening));
    strengthSlider.setColour (juce::Slider::thumbColourId,
                              volumeSlider.findColour (juce::Slider::thumbColourId));
    strengthSlider.setColour (juce::Slider::backgroundColourId,
                              volumeSlider.findColour (juce::Slider::backgroundColourId));
    // setStrength moves the slider to the value it already has, which JUCE ignores, so the handler
    // does not trigger itself again.
    strengthSlider.onValueChange = [this] { setStrength (strengthSlider.getValue(), true); };
    // A double click, or a single click with Ctrl held, goes back to the default strength.
    strengthSlider.setDoubleClickReturnValue (true, defaultStrength, juce::ModifierKeys::ctrlModifier);
    strengthSlider.setTooltip (juce::translate ("De-bleed Strength"));
    strengthSlider.setEnabled (false);
    addAndMakeVisible (strengthSlider);

    offIcon =
        juce::Drawable::createFromImageData (BinaryData::icon_power_svg, BinaryData::icon_power_svgSize);
    // The copy is made while the symbol is still white, because replaceColour finds only the exact
    // colour it is given. As a separate drawable it keeps its black when setActive later recolours
    // the off icon.
    onIcon = offIcon->createCopy();
    onIcon->replaceColour (juce::Colour (iconWhite), juce::Colour (iconBlack));

    debleedButton.setImages (offIcon.get(), onIcon.get());
    debleedButton.setEdgeIndent (debleedEdgeIndent);
    debleedButton.setSize (smallButtonWidth, smallButtonHeight);
    debleedButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (palette::background));
    debleedButton.setClickingTogglesState (true);
    debleedButton.setWantsKeyboardFocus (false);

    auto tooltip = juce::translate ("Activate De-bleed");

    // Rows past the fourth have no key; their tooltip names none.
    if (shortcutKey.getKeyCode() != 0)
    {
        debleedButton.addShortcut (shortcutKey);
        tooltip << " (" << shortcutKey.getTextDescription() << ")";
    }

    debleedButton.onClick = [this]
    {
        // The node stores the opposite of the toggle: De-bleed on means bypass false. The write
        // does not come back through propertyChanged, so the strength slider's state is updated
        // right here.
        write (stemNode(), ids::bypass, ! debleedButton.getToggleState());
        updateStrengthEnablement();
    };
    debleedButton.setColour (juce::TextButton::buttonColourId, juce::Colour (palette::panel));
    // This colour lasts until setStemColour gets a type that has a colour of its own; for another
    // type it stays.
    debleedButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (debleedOnColour));
    debleedButton.setColour (juce::ComboBox::outlineColourId, juce::Colour (palette::frame));
    debleedButton.setTooltip (tooltip);
    debleedButton.setToggleState (false, juce::dontSendNotification);
    addAndMakeVisible (debleedButton);
}

void TrackControlPanelStemView::createTrackers()
{
    // Without a valid node there is no type to read, so the fallback number is used to look up the
    // label.
    const auto type = stemNode().isValid() ? KovraValueTree::getInt (stemNode(), ids::type) : noStemType;
    juce::StringPairArray parameters;
    parameters.set (analytics_events::labelKey, juce::translate (getStemTypeName (type)));

    // A tracker listens to its button and unregisters when destroyed, so each is declared after
    // its button and goes before it.
    soloTracker =
        std::make_unique<juce::ButtonTracker> (soloButton, analytics_events::buttonSolo, parameters);
    muteTracker =
        std::make_unique<juce::ButtonTracker> (muteButton, analytics_events::buttonMute, parameters);
}

// Fills the boxes from the innermost outwards. The two blocks take 42 + 20 = 62 px of the height
// and the spacers above and below share the rest, up to 10 px each: a panel 75 px high leaves 13
// px, so 6.5 px for each spacer.
void TrackControlPanelStemView::buildLayout()
{
    // Every box spreads its items along its line and stretches them across it.
    using Direction = juce::FlexBox::Direction;
    constexpr auto stretch = juce::FlexBox::AlignItems::stretch;
    constexpr auto spread = juce::FlexBox::JustifyContent::spaceBetween;
    // Measured in the font the label draws with, which may be another one for glyphs the first lacks.
    const auto labelText = debleedLabel.getText();
    // Rounded up because these labels cut text that does not fit instead of squeezing it; a
    // missing fraction of a pixel would already shorten the word.
    const auto labelWidth = std::ceil (
        ApplicationFonts::getFontShowing (labelText, debleedLabel.getFont()).getStringWidthFloat (labelText));

    soloMuteBox = makeBox (Direction::row, stretch, spread);
    soloMuteBox.items.add (fixedItem (soloButton, buttonItemWidth, buttonItemHeight));
    soloMuteBox.items.add (fixedItem (muteButton, buttonItemWidth, buttonItemHeight));

    nameRow = makeBox (Direction::row, stretch, spread);
    nameRow.items.add (centred (fixedItem (nameLabel, nameWidth, rowHeight)));
    nameRow.items.add (fixedItem (soloMuteBox, 2 * buttonItemWidth, buttonItemHeight));

    volumeRow = makeBox (Direction::row, stretch, spread);
    volumeRow.items.add (centred (fixedItem (volumeSlider, rowWidth, rowHeight)));

    upperBlock = makeBox (Direction::column, stretch, spread);
    upperBlock.items.add (fixedItem (nameRow, rowWidth, rowHeight));
    upperBlock.items.add (fixedItem (volumeRow, rowWidth, rowHeight));

    debleedRow = makeBox (Direction::row, stretch, spread);
    debleedRow.items.add (fixedItem (debleedLabel, labelWidth + debleedLabelPadding, rowHeight));
    // The slider takes what the label and the toggle leave. With a label text 50 px wide the row
    // is 60 + 85 + 30 = 175; a longer translation makes the slider shorter, not the row wider.
    debleedRow.items.add (
        fixedItem (strengthSlider, strengthAndButtonWidth - labelWidth - buttonItemWidth, rowHeight));
    debleedRow.items.add (fixedItem (debleedButton, buttonItemWidth, buttonItemHeight));

    const auto spacer = flexibleSpace (1.0f).withWidth ((float)getWidth()).withMaxHeight (spacerMaxHeight);
    rootBox = makeBox (Direction::column, stretch, spread);
    rootBox.items.add (spacer);
    rootBox.items.add (fixedItem (upperBlock, rowWidth, upperBlockHeight));
    rootBox.items.add (fixedItem (debleedRow, rowWidth, rowHeight));
    rootBox.items.add (spacer);
}

// The listener is attached first, since stemNode() returns the listener's node and the reads below
// depend on it. Toggles are set without a notification, so they write nothing back; the sliders
// notify later, and their handlers then write to the node attached here.
void TrackControlPanelStemView::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    stemListener.attach (KovraValueTree::getChild (handle, ids::stemTrack));

    nameLabel.setText (KovraValueTree::getString (stemNode(), ids::trackName), juce::dontSendNotification);
    setGain ((float)KovraValueTree::getDouble (stemNode(), ids::gain));
    strengthSlider.setValue (KovraValueTree::getDouble (stemNode(), ids::strength),
                             juce::sendNotificationAsync);
    setBypass (KovraValueTree::getBool (stemNode(), ids::bypass));
    setStemColour (KovraValueTree::getInt (stemNode(), ids::type));
    soloButton.setToggleState (KovraValueTree::getBool (stemNode(), ids::solo), juce::dontSendNotification);
    muteButton.setToggleState (KovraValueTree::getBool (stemNode(), ids::mute), juce::dontSendNotification);
}

// A ValueTree listener also hears changes in child nodes, so a node of another type is dropped
// first. Setting the gain makes the slider's handler write it back later; that write leaves this
// panel out, so it does not arrive here again.
void TrackControlPanelStemView::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! KovraValueTree::isSameType (changed, stemNode()))
        return;

    if (property == ids::gain)
        setGain ((float)KovraValueTree::getDouble (changed, ids::gain));
    else if (property == ids::bypass)
        setBypass (KovraValueTree::getBool (changed, ids::bypass));
    else if (property == ids::solo)
        soloButton.setToggleState (KovraValueTree::getBool (changed, ids::solo), juce::dontSendNotification);
    else if (property == ids::mute)
        muteButton.setToggleState (KovraValueTree::getBool (changed, ids::mute), juce::dontSendNotification);
    else if (property == ids::type)
        setStemColour (KovraValueTree::getInt (stemNode(), ids::type));
}

void TrackControlPanelStemView::resized()
{
    // Nested boxes are laid out along with the root, so this one call places the controls of every
    // row.
    rootBox.performLayout (getLocalBounds());
}

void TrackControlPanelStemView::writeSoloState()
{
    write (stemNode(), ids::solo, soloButton.getToggleState());
}

// Setting the toggle without a notification does not run onClick, so the write is made explicitly.
void TrackControlPanelStemView::clearSolo()
{
    soloButton.setToggleState (false, juce::dontSendNotification);
    writeSoloState();
}

void TrackControlPanelStemView::setActive (bool shouldBeActive)
{
    // The early return also keeps the icon in step with the flag: the icon starts white with
    // active true, and each real change swaps white and grey exactly once.
    if (shouldBeActive == active)
        return;

    active = shouldBeActive;
    debleedButton.setEnabled (active);

    if (active)
        offIcon->replaceColour (juce::Colour (iconGrey), juce::Colour (iconWhite));
    else
        offIcon->replaceColour (juce::Colour (iconWhite), juce::Colour (iconGrey));

    // The button keeps its own copies of the drawables, so recolouring offIcon shows only after
    // the images are set again.
    setDebleedImages();
    updateStrengthEnablement();
}

// The type is an index into the stem colours. Outside that table, or when negative, the button
// keeps its last colour and loses its on icon, so the off symbol is shown in both states.
void TrackControlPanelStemView::setStemColour (int type)
{
    if (juce::isPositiveAndBelow (type, (int)std::size (palette::stemColours)))
        debleedButton.setColour (juce::TextButton::buttonOnColourId,
                                 juce::Colour (palette::stemColours[type]));
    else
        onIcon.reset();

    setDebleedImages();
}

void TrackControlPanelStemView::setDebleedImages()
{
    const auto* off = offIcon.get();
    const auto* on = onIcon.get();
    // The arguments are normal, over, down and disabled, first for off and then for on. A pressed
    // toggle already shows the on symbol. The two null entries fall back to the normal on image,
    // which JUCE draws faded when the button is disabled.
    debleedButton.setImages (off, off, on, off, on, nullptr, on, nullptr);
}

void TrackControlPanelStemView::setStrength (double value, bool writeToNode)
{
    strengthSlider.setValue (value, juce::sendNotificationAsync);

    // Written at once, so the node has the value before the slider's delayed handler runs.
    if (writeToNode)
        write (stemNode(), ids::strength, value);
}

void TrackControlPanelStemView::setBypass (bool bypass)
{
    // No click is sent, so the onClick handler does not write the value back; its other step, the
    // enablement, is repeated below.
    debleedButton.setToggleState (! bypass, juce::dontSendNotification);
    updateStrengthEnablement();
}

void TrackControlPanelStemView::setGain (float gain)
{
    // Several moves before the message loop runs again lead to one handler call, which reads the
    // last value.
    volumeSlider.setValue (gain, juce::sendNotificationAsync);
}

void TrackControlPanelStemView::updateStrengthEnablement()
{
    // Both must hold: a stem with De-bleed on but not heard has its slider disabled, and it comes
    // back when the stem is heard again, as the toggle keeps its state meanwhile.
    strengthSlider.setEnabled (debleedButton.getToggleState() && active);
}

} // namespace UI
