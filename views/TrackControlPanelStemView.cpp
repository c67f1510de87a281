#include "views/TrackControlPanelStemView.h"

#include "foundation/analytics/AnalyticsEvents.h"
#include "foundation/tree/Identifiers.h"
#include "model/StemType.h"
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
constexpr int rowWidth = 175;
constexpr int rowHeight = 20;
constexpr int nameWidth = 100;
constexpr int upperBlockHeight = 42;
constexpr int strengthAndButtonWidth = 165;
constexpr float spacerMaxHeight = 10.0f;
constexpr int debleedEdgeIndent = 3;
constexpr double volumeMaximum = 2.0;
constexpr double strengthMinimum = 0.2;
constexpr double strengthMaximum = 50.0;
constexpr double sliderSkew = 0.3;
constexpr int popupTimeoutMs = 2000;
constexpr juce::uint32 debleedOnColour = 0xffd6d8dc;
constexpr float colourDarkening = 0.2f;

/** The stem type of a node that gives no valid one; it names no stem. */
constexpr int noStemType = 5;

juce::FlexBox makeBox (juce::FlexBox::Direction direction)
{
    juce::FlexBox box;
    box.flexDirection = direction;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::center;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    return box;
}

template <typename Target>
juce::FlexItem sized (Target& target, int width, int height)
{
    return juce::FlexItem (target).withWidth ((float)width).withHeight ((float)height);
}

juce::FlexItem centred (const juce::FlexItem& item)
{
    return item.withAlignSelf (juce::FlexItem::AlignSelf::center);
}

juce::FlexItem spacer (int panelWidth)
{
    return juce::FlexItem().withFlex (1.0f).withWidth ((float)panelWidth).withMaxHeight (spacerMaxHeight);
}

void setSliderColours (juce::Slider& slider, juce::Colour track)
{
    slider.setColour (juce::Slider::trackColourId, track);
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (lightText));
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (sliderBackground));
}
} // namespace

TrackControlPanelStemView::TrackControlPanelStemView (KovraValueTree stemHandle, const juce::String& title,
                                                      juce::Colour rowColour, juce::KeyPress key)
    : TrackControlPanelView (stemHandle, title), colour (rowColour), shortcutKey (key)
{
    createSoloAndMute();
    createVolumeSlider();
    createDebleedRow();
    attachTo (stemHandle);
    buildLayout();
    createTrackers();
}

TrackControlPanelStemView::~TrackControlPanelStemView()
{
    for (auto* box : {&rootBox, &soloMuteBox, &nameRow, &upperBlock, &volumeRow, &debleedRow})
        box->items.clear();
}

void TrackControlPanelStemView::createSoloAndMute()
{
    const std::pair<juce::TextButton*, const char*> buttons[] = {{&soloButton, "Solo"},
                                                                 {&muteButton, "Mute"}};

    for (const auto& [button, tooltip] : buttons)
    {
        button->setClickingTogglesState (true);
        button->setWantsKeyboardFocus (false);
        setTextButtonColours (*button);
        button->setTooltip (juce::translate (tooltip));
        addAndMakeVisible (*button);
    }

    soloButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    muteButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    soloButton.onClick = [this] { writeSoloState(); };
    muteButton.onClick = [this] { write (stemNode(), ids::mute, muteButton.getToggleState()); };
}

void TrackControlPanelStemView::createVolumeSlider()
{
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    volumeSlider.setRange (0.0, volumeMaximum, 0.0);
    volumeSlider.setValue (1.0, juce::sendNotificationAsync);
    volumeSlider.setSkewFactor (sliderSkew, false);
    setSliderColours (volumeSlider, juce::Colour (accentBlue));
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
    strengthSlider.setRange (strengthMinimum, strengthMaximum, 0.0);
    strengthSlider.setValue (defaultStrength, juce::sendNotificationAsync);
    strengthSlider.setSkewFactor (sliderSkew, false);
    setSliderColours (strengthSlider, colour.darker (colourDarkening));
    strengthSlider.onValueChange = [this] { setStrength (strengthSlider.getValue(), true); };
    strengthSlider.setDoubleClickReturnValue (true, defaultStrength, juce::ModifierKeys::ctrlModifier);
    strengthSlider.setTooltip (juce::translate ("De-bleed Strength"));
    strengthSlider.setEnabled (false);
    addAndMakeVisible (strengthSlider);

    offIcon =
        juce::Drawable::createFromImageData (BinaryData::icon_power_svg, BinaryData::icon_power_svgSize);
    onIcon = offIcon->createCopy();
    onIcon->replaceColour (juce::Colour (iconWhite), juce::Colour (iconBlack));

    debleedButton.setImages (offIcon.get(), onIcon.get());
    debleedButton.setEdgeIndent (debleedEdgeIndent);
    debleedButton.setSize (smallButtonWidth, smallButtonHeight);
    debleedButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (darkBackground));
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
        write (stemNode(), ids::bypass, ! debleedButton.getToggleState());
        updateStrengthEnablement();
    };
    debleedButton.setColour (juce::TextButton::buttonColourId, juce::Colour (panelColour));
    debleedButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (debleedOnColour));
    debleedButton.setColour (juce::ComboBox::outlineColourId, juce::Colour (frameColour));
    debleedButton.setTooltip (tooltip);
    debleedButton.setToggleState (false, juce::dontSendNotification);
    addAndMakeVisible (debleedButton);
}

void TrackControlPanelStemView::createTrackers()
{
    const auto type = stemNode().isValid() ? KovraValueTree::getInt (stemNode(), ids::type) : noStemType;
    juce::StringPairArray parameters;
    parameters.set (analytics_events::labelKey, juce::translate (getStemTypeName (type)));

    soloTracker =
        std::make_unique<juce::ButtonTracker> (soloButton, analytics_events::buttonSolo, parameters);
    muteTracker =
        std::make_unique<juce::ButtonTracker> (muteButton, analytics_events::buttonMute, parameters);
}

void TrackControlPanelStemView::buildLayout()
{
    const auto labelWidth =
        (int)std::ceil (debleedLabel.getFont().getStringWidthFloat (debleedLabel.getText()));

    soloMuteBox = makeBox (juce::FlexBox::Direction::row);
    soloMuteBox.items.add (sized (soloButton, smallButtonWidth, smallButtonHeight));
    soloMuteBox.items.add (sized (muteButton, smallButtonWidth, smallButtonHeight));

    nameRow = makeBox (juce::FlexBox::Direction::row);
    nameRow.items.add (centred (sized (nameLabel, nameWidth, rowHeight)));
    nameRow.items.add (sized (soloMuteBox, 2 * smallButtonWidth, smallButtonHeight));

    volumeRow = makeBox (juce::FlexBox::Direction::row);
    volumeRow.items.add (centred (sized (volumeSlider, rowWidth, rowHeight)));

    upperBlock = makeBox (juce::FlexBox::Direction::column);
    upperBlock.items.add (sized (nameRow, rowWidth, rowHeight));
    upperBlock.items.add (sized (volumeRow, rowWidth, rowHeight));

    debleedRow = makeBox (juce::FlexBox::Direction::row);
    debleedRow.items.add (sized (debleedLabel, labelWidth + 10, rowHeight));
    debleedRow.items.add (
        sized (strengthSlider, strengthAndButtonWidth - labelWidth - smallButtonWidth, rowHeight));
    debleedRow.items.add (sized (debleedButton, smallButtonWidth, smallButtonHeight));

    rootBox = makeBox (juce::FlexBox::Direction::column);
    rootBox.items.add (spacer (getWidth()));
    rootBox.items.add (sized (upperBlock, rowWidth, upperBlockHeight));
    rootBox.items.add (sized (debleedRow, rowWidth, rowHeight));
    rootBox.items.add (spacer (getWidth()));
}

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
    rootBox.performLayout (getLocalBounds());
}

void TrackControlPanelStemView::writeSoloState()
{
    write (stemNode(), ids::solo, soloButton.getToggleState());
}

void TrackControlPanelStemView::clearSolo()
{
    soloButton.setToggleState (false, juce::dontSendNotification);
    writeSoloState();
}

void TrackControlPanelStemView::setActive (bool shouldBeActive)
{
    if (shouldBeActive == active)
        return;

    active = shouldBeActive;
    debleedButton.setEnabled (active);

    if (active)
        offIcon->replaceColour (juce::Colour (iconGrey), juce::Colour (iconWhite));
    else
        offIcon->replaceColour (juce::Colour (iconWhite), juce::Colour (iconGrey));

    setDebleedImages();
    updateStrengthEnablement();
}

void TrackControlPanelStemView::setStemColour (int type)
{
    if (juce::isPositiveAndBelow (type, (int)std::size (stemColours)))
        debleedButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (stemColours[type]));
    else
        onIcon.reset();

    setDebleedImages();
}

void TrackControlPanelStemView::setDebleedImages()
{
    const auto* off = offIcon.get();
    const auto* on = onIcon.get();
    debleedButton.setImages (off, off, on, off, on, nullptr, on, nullptr);
}

void TrackControlPanelStemView::setStrength (double value, bool writeToNode)
{
    strengthSlider.setValue (value, juce::sendNotificationAsync);

    if (writeToNode)
        write (stemNode(), ids::strength, value);
}

void TrackControlPanelStemView::setBypass (bool bypass)
{
    debleedButton.setToggleState (! bypass, juce::dontSendNotification);
    updateStrengthEnablement();
}

void TrackControlPanelStemView::setGain (float gain)
{
    volumeSlider.setValue (gain, juce::sendNotificationAsync);
}

void TrackControlPanelStemView::updateStrengthEnablement()
{
    strengthSlider.setEnabled (debleedButton.getToggleState() && active);
}

} // namespace UI
