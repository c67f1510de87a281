#include "views/HeadControlView.h"

#include "audio/TransportPlayer.h"
#include "foundation/analytics/AnalyticsEvents.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/tree/Identifiers.h"
#include "views/ViewConstants.h"

#include <BinaryData.h>

namespace UI
{

namespace
{
using namespace view_constants;

constexpr int meterFlags =
    FFAU::LevelMeter::Horizontal | FFAU::LevelMeter::SingleChannel | FFAU::LevelMeter::Minimal;
static_assert (meterFlags == 37, "the bar's meter is horizontal, single-channel and minimal");

/** The meter's colours, set in this order; the other ids keep the look-and-feel's defaults. */
constexpr std::pair<int, juce::uint32> meterColours[] = {
    {FFAU::LevelMeter::backgroundColourId, darkBackground},
    {FFAU::LevelMeter::tickMarkColourId, 0xff808080},
    {FFAU::LevelMeter::barOutlineColourId, frameColour},
    {FFAU::LevelMeter::barBackgroundColourId, darkBackground},
    {FFAU::LevelMeter::levelLowColourId, 0xff3db468},
    {FFAU::LevelMeter::levelMidColourId, 0xfffbae42},
    {FFAU::LevelMeter::levelTopColourId, 0xfff57a5b},
    {FFAU::LevelMeter::backgroundClipColourId, 0xffff0000},
};

constexpr int logoWidth = 200;
constexpr int logoHeight = 30;
constexpr int sideMargin = 5;
constexpr int centreRowMinWidth = 550;
constexpr int centreRowMaxWidth = 900;
constexpr int rowHeight = 50;
constexpr int edgeSpacerWidth = 15;
constexpr int meterColumnWidth = 160;
constexpr int meterWidth = 145;
constexpr int meterHeight = 10;
constexpr int timeLabelWidth = 200;
constexpr float timeFontHeight = 20.0f;
constexpr double volumeMaximum = 2.0;
constexpr double volumeSkew = 0.3;
constexpr int volumePopupTimeoutMs = 2000;
const char* const timeFormat = "%02d:%02d:%03d";

std::unique_ptr<juce::Drawable> iconFrom (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t)size);
}

/** How one button of the bar looks and where it sits in its group. */
struct ButtonLook
{
    const juce::Drawable* icon;
    const juce::Drawable* litIcon; // the toggled-on image, or none
    int width, height;             // icon size off
    int onWidth, onHeight;         // icon size on, 0 when the button does not toggle
    int connectedEdges;
    const char* tooltip;
};

void setUpButton (DrawableButtonEdged& button, const ButtonLook& look)
{
    button.setImages (look.icon, look.icon, look.icon, nullptr, look.litIcon, look.litIcon, look.litIcon,
                      nullptr);
    button.normalImageWidth = look.width;
    button.normalImageHeight = look.height;
    button.onImageWidth = look.onWidth;
    button.onImageHeight = look.onHeight;
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (panelColour));
    button.setColour (juce::ComboBox::outlineColourId, juce::Colour (frameColour));
    button.setConnectedEdges (look.connectedEdges);
    button.setWantsKeyboardFocus (false);
    button.setTooltip (juce::translate (look.tooltip));
    button.resized();
}

constexpr int left = juce::Button::ConnectedOnLeft;
constexpr int right = juce::Button::ConnectedOnRight;

juce::FlexItem flexibleSpacer()
{
    return juce::FlexItem().withFlex (0.1f).withMinWidth (15.0f).withMaxWidth (25.0f);
}

juce::FlexItem sized (const juce::FlexItem& item, int width, int height)
{
    return item.withWidth ((float)width).withHeight ((float)height);
}

juce::FlexItem centred (const juce::FlexItem& item)
{
    return item.withAlignSelf (juce::FlexItem::AlignSelf::center);
}
} // namespace

HeadControlView::HeadControlView (KovraValueTree rootHandle) : KovraValueTreeListener (rootHandle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    logo.setImage (
        juce::ImageCache::getFromMemory (BinaryData::transport_logo_png, BinaryData::transport_logo_pngSize),
        juce::RectanglePlacement::centred);
    addAndMakeVisible (logo);

    createButtons();
    createVolumeSlider();
    createLevelMeter();
    buildLayout();

    attachTo (rootHandle);

    backTracker = std::make_unique<juce::ButtonTracker> (backButton, analytics_events::buttonBack);
    playTracker = std::make_unique<juce::ButtonTracker> (playButton, analytics_events::buttonPlay);
    loopTracker = std::make_unique<juce::ButtonTracker> (loopButton, analytics_events::buttonLoop);
}

HeadControlView::~HeadControlView()
{
    timeLabel.setLookAndFeel (nullptr);
    levelMeter.setLookAndFeel (nullptr);
}

void HeadControlView::createButtons()
{
    importIcon = iconFrom (BinaryData::icon_import_svg, BinaryData::icon_import_svgSize);
    openIcon = iconFrom (BinaryData::icon_open_svg, BinaryData::icon_open_svgSize);
    saveIcon = iconFrom (BinaryData::icon_save_svg, BinaryData::icon_save_svgSize);
    backIcon = iconFrom (BinaryData::icon_back_svg, BinaryData::icon_back_svgSize);
    playIcon = iconFrom (BinaryData::icon_play_svg, BinaryData::icon_play_svgSize);
    pauseIcon = iconFrom (BinaryData::icon_pause_svg, BinaryData::icon_pause_svgSize);
    loopIcon = iconFrom (BinaryData::icon_loop_svg, BinaryData::icon_loop_svgSize);
    loopLitIcon = iconFrom (BinaryData::icon_loop_lit_svg, BinaryData::icon_loop_lit_svgSize);
    exportIcon = iconFrom (BinaryData::icon_export_svg, BinaryData::icon_export_svgSize);

    setUpButton (importButton, {importIcon.get(), nullptr, 14, 14, 0, 0, right, importAudioFileText});
    setUpButton (openButton, {openIcon.get(), nullptr, 18, 14, 0, 0, left | right, "Open KOVRA Project"});
    setUpButton (saveButton, {saveIcon.get(), nullptr, 16, 16, 0, 0, left, "Save"});
    setUpButton (backButton, {backIcon.get(), nullptr, 14, 12, 0, 0, right, "Back (Return)"});
    setUpButton (playButton,
                 {playIcon.get(), pauseIcon.get(), 14, 12, 10, 12, left | right, "Play/Pause (Space)"});
    setUpButton (loopButton, {loopIcon.get(), loopLitIcon.get(), 20, 11, 20, 11, left, "Loop Mode"});
    setUpButton (exportButton, {exportIcon.get(), nullptr, 16, 16, 0, 0, 0, "Export"});

    playButton.setClickingTogglesState (true);
    loopButton.setClickingTogglesState (true);

    backButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    playButton.addShortcut (juce::KeyPress (juce::KeyPress::spaceKey));
    loopButton.addShortcut (juce::KeyPress ('l', juce::ModifierKeys::ctrlModifier, 'l'));

    importButton.setCommandToTrigger (commandManager, CommandIDs::importAudioFile, false);
    openButton.setCommandToTrigger (commandManager, CommandIDs::openProject, false);
    saveButton.setCommandToTrigger (commandManager, CommandIDs::saveProject, false);
    exportButton.setCommandToTrigger (commandManager, CommandIDs::exportAudio, false);

    backButton.onClick = [this] { backClicked(); };
    playButton.onClick = [this] { playClicked(); };
    loopButton.onClick = [this] { loopClicked(); };

    addAndMakeVisible (importButton);
    addAndMakeVisible (openButton);
    addAndMakeVisible (saveButton);
    createTimeLabel();
    addAndMakeVisible (backButton);
    addAndMakeVisible (playButton);
    addAndMakeVisible (loopButton);
    addAndMakeVisible (exportButton);
}

void HeadControlView::createTimeLabel()
{
    timeLabel.setName (juce::String::formatted (timeFormat, 0, 0, 0));
    timeLabel.setFont (juce::Font (timeFontHeight, juce::Font::plain));
    timeLabel.setJustificationType (juce::Justification::centred);
    timeLabel.setColour (juce::Label::backgroundColourId, juce::Colour (panelColour));
    timeLabel.setColour (juce::Label::textColourId, juce::Colour (lightText));
    timeLabel.setColour (juce::Label::outlineColourId, juce::Colour (frameColour));
    timeLabel.setLookAndFeel (&timeLabelLookAndFeel);
    addAndMakeVisible (timeLabel);
}

void HeadControlView::createVolumeSlider()
{
    volumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    volumeSlider.setRange (0.0, volumeMaximum, 0.0);
    volumeSlider.setValue (1.0, juce::dontSendNotification);
    volumeSlider.setSkewFactor (volumeSkew, false);
    volumeSlider.setColour (juce::Slider::trackColourId, juce::Colour (accentBlue));
    volumeSlider.setColour (juce::Slider::thumbColourId, juce::Colour (lightText));
    volumeSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff4b4b4b));
    volumeSlider.setPopupDisplayEnabled (true, false, this, volumePopupTimeoutMs);
    volumeSlider.setTooltip (juce::translate ("General Volume"));
    volumeSlider.onValueChange = [this] { volumeChanged(); };
    addAndMakeVisible (volumeSlider);
}

void HeadControlView::createLevelMeter()
{
    for (const auto& [colourId, argb] : meterColours)
        meterLookAndFeel.setColour (colourId, juce::Colour (argb));

    levelMeter.setLookAndFeel (&meterLookAndFeel);
    levelMeter.setMeterFlags (meterFlags);
    addAndMakeVisible (levelMeter);
}

void HeadControlView::buildLayout()
{
    buildButtonGroups();
    buildCentreRow();
    buildMeterColumn();

    mainRow.flexWrap = juce::FlexBox::Wrap::noWrap;
    mainRow.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    mainRow.alignContent = juce::FlexBox::AlignContent::center;
    mainRow.items.add (centred (sized (juce::FlexItem (logo), logoWidth, logoHeight)));
    mainRow.items.add (juce::FlexItem (centreRow)
                           .withHeight ((float)rowHeight)
                           .withMinWidth ((float)centreRowMinWidth)
                           .withMaxWidth ((float)centreRowMaxWidth)
                           .withFlex (0.1f));
    mainRow.items.add (sized (juce::FlexItem (meterColumn), meterColumnWidth, rowHeight));
}

void HeadControlView::buildButtonGroups()
{
    fileGroup.flexWrap = juce::FlexBox::Wrap::noWrap;
    fileGroup.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    fileGroup.alignContent = juce::FlexBox::AlignContent::center;

    for (auto* button : {&importButton, &openButton, &saveButton})
        fileGroup.items.add (centred (sized (juce::FlexItem (*button), buttonWidth, buttonHeight)));

    transportGroup.flexWrap = juce::FlexBox::Wrap::noWrap;
    transportGroup.justifyContent = juce::FlexBox::JustifyContent::center;
    transportGroup.alignContent = juce::FlexBox::AlignContent::center;

    for (auto* button : {&backButton, &playButton, &loopButton})
        transportGroup.items.add (sized (juce::FlexItem (*button), buttonWidth, buttonHeight));
}

void HeadControlView::buildCentreRow()
{
    centreRow.flexWrap = juce::FlexBox::Wrap::noWrap;
    centreRow.justifyContent = juce::FlexBox::JustifyContent::spaceBetween;
    centreRow.alignContent = juce::FlexBox::AlignContent::center;

    auto& items = centreRow.items;
    items.add (juce::FlexItem ((float)edgeSpacerWidth, 0.0f));
    items.add (flexibleSpacer());
    // Keeps the middle of the bar clear of the logo, which is wider than the meter column.
    items.add (juce::FlexItem ((float)(meterColumnWidth - logoWidth + buttonWidth), (float)buttonHeight));
    items.add (centred (sized (juce::FlexItem (fileGroup), 3 * buttonWidth, buttonHeight)));
    items.add (flexibleSpacer());
    items.add (centred (sized (juce::FlexItem (timeLabel), timeLabelWidth, buttonHeight)));
    items.add (flexibleSpacer());
    items.add (centred (sized (juce::FlexItem (transportGroup), 3 * buttonWidth, buttonHeight)));
    items.add (flexibleSpacer());
    items.add (centred (sized (juce::FlexItem (exportButton), buttonWidth, buttonHeight)));
    items.add (juce::FlexItem ((float)edgeSpacerWidth, 0.0f));
}

void HeadControlView::buildMeterColumn()
{
    meterColumn.flexWrap = juce::FlexBox::Wrap::noWrap;
    meterColumn.flexDirection = juce::FlexBox::Direction::column;
    meterColumn.alignContent = juce::FlexBox::AlignContent::flexStart;
    meterColumn.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    meterColumn.items.add (sized (juce::FlexItem (volumeSlider), meterColumnWidth, buttonHeight));
    meterColumn.items.add (centred (sized (juce::FlexItem (levelMeter), meterWidth, meterHeight)));
}

void HeadControlView::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    transportListener.attach (KovraValueTree::getChild (handle, ids::transportPlayer));

    enableTransportButtons (KovraValueTree::getBool (transportNode(), ids::loaded));
    showTime ((double)transportNode().getProperty (ids::currentTime, 0.0));
    showPlayState (KovraValueTree::getInt (transportNode(), ids::transportState));
    loopButton.setToggleState (KovraValueTree::getBool (transportNode(), ids::looping),
                               juce::dontSendNotification);
    volumeSlider.setValue (KovraValueTree::getDouble (transportNode(), ids::volumeMaster),
                           juce::sendNotificationAsync);
}

void HeadControlView::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! KovraValueTree::isSameType (changed, transportNode()))
        return;

    if (property == ids::currentTime)
        showTime (KovraValueTree::getDouble (changed, ids::currentTime));

    if (property == ids::transportState)
        showPlayState (KovraValueTree::getInt (changed, ids::transportState));

    if (property == ids::looping)
        loopButton.setToggleState (KovraValueTree::getBool (changed, ids::looping),
                                   juce::dontSendNotification);

    if (property == ids::volumeMaster)
        volumeSlider.setValue (KovraValueTree::getDouble (changed, ids::volumeMaster),
                               juce::sendNotificationAsync);

    if (property == ids::loaded)
        enableTransportButtons (KovraValueTree::getBool (changed, ids::loaded));
}

juce::String HeadControlView::formatTime (double seconds)
{
    const auto minutes = (int)((juce::int64) (seconds / 60.0) % 60);
    const auto wholeSeconds = (int)((juce::int64)seconds % 60);
    const auto milliseconds = (int)((juce::int64) (seconds * 1000.0) % 1000);
    return juce::String::formatted (timeFormat, minutes, wholeSeconds, milliseconds);
}

void HeadControlView::showTime (double seconds)
{
    timeLabel.setText (formatTime (seconds), juce::dontSendNotification);
}

void HeadControlView::setMeterSource (FFAU::LevelMeterSource* source)
{
    JUCE_ASSERT_MESSAGE_THREAD
    levelMeter.setMeterSource (source);
    levelMeter.repaint();
}

void HeadControlView::resized()
{
    mainRow.performLayout (juce::Rectangle<float> ((float)sideMargin, 0.0f,
                                                   (float)(getWidth() - 2 * sideMargin), (float)getHeight()));
}

void HeadControlView::enableTransportButtons (bool loaded)
{
    for (auto* button : {&backButton, &playButton, &loopButton})
        button->setEnabled (loaded);
}

void HeadControlView::showPlayState (int state)
{
    if (state == model::TransportPlayer::notPlayed || state == model::TransportPlayer::pausing)
        playButton.setToggleState (false, juce::dontSendNotification);
    else if (state == model::TransportPlayer::starting || state == model::TransportPlayer::playing)
        playButton.setToggleState (true, juce::dontSendNotification);
}

template <typename Value>
void HeadControlView::write (const juce::Identifier& property, const Value& value)
{
    transportNode().setPropertyExcludingListener (this, property, value, nullptr);
}

void HeadControlView::volumeChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD
    write (ids::volumeMaster, volumeSlider.getValue());
}

void HeadControlView::loopClicked()
{
    JUCE_ASSERT_MESSAGE_THREAD
    write (ids::looping, loopButton.getToggleState());
}

void HeadControlView::playClicked()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int request =
        playButton.getToggleState() ? model::TransportPlayer::starting : model::TransportPlayer::pausing;
    write (ids::transportState, request);
}

void HeadControlView::backClicked()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Read before anything is written: a failed read leaves the position alone.
    const auto back = KovraValueTree::getDouble (transportNode(), ids::timestampBack);
    write (ids::currentTime, back);
    write (ids::timestampStop, back);
}

} // namespace UI
