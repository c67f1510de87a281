/*
 * Ties the bar's controls to the transport node in both directions. attachTo() shows the node's
 * present values and propertyChanged() the later ones, while clicks and slider moves go out
 * through write(), which skips this view so that its own change does not come back. Import, open,
 * save and export bypass the node and trigger commands. The layout is a tree of flex boxes built
 * once in the constructor; resized() just runs it, so the boxes and controls it refers to have to
 * stay where they are for the life of the view.
 */
#include "views/HeadControlView.h"

#include "audio/TransportPlayer.h"
#include "foundation/analytics/AnalyticsEvents.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/tree/Identifiers.h"
#include "ui/FlexLayout.h"
#include "ui/Palette.h"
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
    {FFAU::LevelMeter::backgroundColourId, palette::background},
    {FFAU::LevelMeter::tickMarkColourId, palette::grey},
    {FFAU::LevelMeter::barOutlineColourId, palette::frame},
    {FFAU::LevelMeter::barBackgroundColourId, palette::background},
    {FFAU::LevelMeter::levelLowColourId, palette::leaf},
    {FFAU::LevelMeter::levelMidColourId, palette::amber},
    {FFAU::LevelMeter::levelTopColourId, palette::coral},
    {FFAU::LevelMeter::backgroundClipColourId, palette::red},
};

constexpr float logoWidth = 200.0f;
constexpr float logoHeight = 30.0f;
constexpr float sideMargin = 5.0f;
constexpr float centreRowMinWidth = 550.0f;
constexpr float centreRowMaxWidth = 900.0f;
constexpr float centreRowGrow = 0.1f;
constexpr float rowHeight = 50.0f;
constexpr float edgeSpacerWidth = 15.0f;
constexpr float spacerGrow = 0.1f;
constexpr float spacerMinWidth = 15.0f;
constexpr float spacerMaxWidth = 25.0f;
constexpr float meterColumnWidth = 160.0f;
constexpr float meterWidth = 145.0f;
constexpr float meterHeight = 10.0f;
constexpr float timeLabelWidth = 200.0f;
constexpr auto itemWidth = (float)buttonWidth;
constexpr auto itemHeight = (float)buttonHeight;
constexpr float timeFontHeight = 20.0f;
constexpr int volumePopupTimeoutMs = 2000;
const char* const timeFormat = "%02d:%02d:%03d";

std::unique_ptr<juce::Drawable> iconFrom (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t)size);
}

/** How one button of the bar looks and where it sits in its group. */
struct ButtonLook
{
    // Borrowed pointers: the view's icon members own the drawables.
    const juce::Drawable* icon;
    const juce::Drawable* litIcon; // the toggled-on image, or none
    int width, height;             // icon size off
    int onWidth, onHeight;         // icon size on, 0 when the button does not toggle
    int connectedEdges;
    const char* tooltip;
};

void setUpButton (DrawableButtonEdged& button, const ButtonLook& look)
{
    // One icon serves the normal, hover and pressed looks, first for off and then for on. The two
    // nulls take the places of the disabled images.
    button.setImages (look.icon, look.icon, look.icon, nullptr, look.litIcon, look.litIcon, look.litIcon,
                      nullptr);
    button.normalImageWidth = look.width;
    button.normalImageHeight = look.height;
    button.onImageWidth = look.onWidth;
    button.onImageHeight = look.onHeight;
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (palette::panel));
    button.setColour (juce::ComboBox::outlineColourId, juce::Colour (palette::frame));
    button.setConnectedEdges (look.connectedEdges);
    // A focused JUCE button takes Return as a click on itself, but in this bar Return is the back
    // button's shortcut.
    button.setWantsKeyboardFocus (false);
    button.setTooltip (juce::translate (look.tooltip));
    // Assigning the image sizes above lays nothing out, so the button is asked to do it now.
    button.resized();
}

// Edges where a button touches its neighbour. A strip of three uses right, left | right, left, as
// import, open and save do; export passes 0 and stands alone.
constexpr int left = juce::Button::ConnectedOnLeft;
constexpr int right = juce::Button::ConnectedOnRight;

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
    // Comes after the controls are set up and before the first resized() that has a layout to run.
    buildLayout();

    // Needs the finished controls, since it sets the time, the toggles and the slider straight
    // away.
    attachTo (rootHandle);

    backTracker = std::make_unique<juce::ButtonTracker> (backButton, analytics_events::buttonBack);
    playTracker = std::make_unique<juce::ButtonTracker> (playButton, analytics_events::buttonPlay);
    loopTracker = std::make_unique<juce::ButtonTracker> (loopButton, analytics_events::buttonLoop);
}

HeadControlView::~HeadControlView()
{
    // Both look-and-feels belong to this view, and JUCE expects that no component still uses one
    // when it is destroyed.
    timeLabel.setLookAndFeel (nullptr);
    levelMeter.setLookAndFeel (nullptr);
}

void HeadControlView::createButtons()
{
    // The icons are loaded first because the calls below pass their raw pointers.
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
    // The lit icon is the pause sign, so the "on" state means playing. It is narrower than the
    // play sign, 10 against 14, which is why the two states have separate sizes.
    setUpButton (playButton,
                 {playIcon.get(), pauseIcon.get(), 14, 12, 10, 12, left | right, "Play/Pause (Space)"});
    setUpButton (loopButton, {loopIcon.get(), loopLitIcon.get(), 20, 11, 20, 11, left, "Loop Mode"});
    setUpButton (exportButton, {exportIcon.get(), nullptr, 16, 16, 0, 0, 0, "Export"});

    // JUCE flips the state before it calls onClick, so playClicked() and loopClicked() read the
    // state the user has just chosen.
    playButton.setClickingTogglesState (true);
    loopButton.setClickingTogglesState (true);

    backButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    playButton.addShortcut (juce::KeyPress (juce::KeyPress::spaceKey));
    // This is the Control key on macOS as well, not Command.
    loopButton.addShortcut (juce::KeyPress ('l', juce::ModifierKeys::ctrlModifier, 'l'));

    // The last argument declines a tooltip generated from the command, so the one from
    // setUpButton() stays. With a command set, JUCE also takes the button's enabled state from the
    // command manager.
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
    // Called between save and back, which keeps the order of the children equal to their order in
    // the centre row.
    createTimeLabel();
    addAndMakeVisible (backButton);
    addAndMakeVisible (playButton);
    addAndMakeVisible (loopButton);
    addAndMakeVisible (exportButton);
}

void HeadControlView::createTimeLabel()
{
    // Gives the component the name "00:00:000"; the text that is seen comes from showTime().
    timeLabel.setName (juce::String::formatted (timeFormat, 0, 0, 0));
    timeLabel.setFont (juce::Font (timeFontHeight, juce::Font::plain));
    timeLabel.setJustificationType (juce::Justification::centred);
    timeLabel.setColour (juce::Label::backgroundColourId, juce::Colour (palette::panel));
    timeLabel.setColour (juce::Label::textColourId, juce::Colour (palette::lightText));
    timeLabel.setColour (juce::Label::outlineColourId, juce::Colour (palette::frame));
    timeLabel.setLookAndFeel (&timeLabelLookAndFeel);
    addAndMakeVisible (timeLabel);
}

void HeadControlView::createVolumeSlider()
{
    // A starting value until attachTo() brings the node's volume. Nothing is notified, as there is
    // no node to write to yet.
    volumeSlider.setValue (1.0, juce::dontSendNotification);
    // The value bubble appears while dragging, not on hovering, and is a child of this view
    // instead of a window of its own.
    volumeSlider.setPopupDisplayEnabled (true, false, this, volumePopupTimeoutMs);
    volumeSlider.setTooltip (juce::translate ("General Volume"));
    volumeSlider.onValueChange = [this] { volumeChanged(); };
    addAndMakeVisible (volumeSlider);
}

void HeadControlView::createLevelMeter()
{
    // The colours are stored in the view's own look-and-feel, where the meter looks them up once
    // it is assigned below.
    for (const auto& [colourId, argb] : meterColours)
        meterLookAndFeel.setColour (colourId, juce::Colour (argb));

    levelMeter.setLookAndFeel (&meterLookAndFeel);
    levelMeter.setMeterFlags (meterFlags);
    addAndMakeVisible (levelMeter);
}

// Fills the inner boxes first, then the main row that holds them.
void HeadControlView::buildLayout()
{
    buildButtonGroups();
    buildCentreRow();
    buildMeterColumn();

    setUpBox (mainRow, juce::FlexBox::Direction::row, juce::FlexBox::AlignContent::center,
              juce::FlexBox::JustifyContent::spaceBetween);
    mainRow.items.add (centred (fixedItem (logo, logoWidth, logoHeight)));
    // The item refers to centreRow and does not copy it. In a bar 1000 wide, the margins leave
    // 990, and the logo and meter column take 200 and 160, so 630 remain for this row. Beyond its
    // maximum of 900, the extra space goes between the three parts.
    mainRow.items.add (juce::FlexItem (centreRow)
                           .withHeight (rowHeight)
                           .withMinWidth (centreRowMinWidth)
                           .withMaxWidth (centreRowMaxWidth)
                           .withFlex (centreRowGrow));
    mainRow.items.add (fixedItem (meterColumn, meterColumnWidth, rowHeight));
}

void HeadControlView::buildButtonGroups()
{
    setUpBox (fileGroup, juce::FlexBox::Direction::row, juce::FlexBox::AlignContent::center,
              juce::FlexBox::JustifyContent::spaceBetween);

    // Three items in a box of exactly three item widths leave no gap, so the connected edges meet.
    for (auto* button : {&importButton, &openButton, &saveButton})
        fileGroup.items.add (centred (fixedItem (*button, itemWidth, itemHeight)));

    setUpBox (transportGroup, juce::FlexBox::Direction::row, juce::FlexBox::AlignContent::center,
              juce::FlexBox::JustifyContent::center);

    for (auto* button : {&backButton, &playButton, &loopButton})
        transportGroup.items.add (fixedItem (*button, itemWidth, itemHeight));
}

void HeadControlView::buildCentreRow()
{
    // The fixed parts and the four spacers at their minimum need 250 + 8 * itemWidth: 30 for the
    // edges, 60 for the spacers, itemWidth - 40 for the balancing item, 200 for the time and seven
    // buttons.
    setUpBox (centreRow, juce::FlexBox::Direction::row, juce::FlexBox::AlignContent::center,
              juce::FlexBox::JustifyContent::spaceBetween);

    // One description used four times; each add() stores a copy.
    const auto spacer =
        flexibleSpace (spacerGrow).withMinWidth (spacerMinWidth).withMaxWidth (spacerMaxWidth);
    auto& items = centreRow.items;
    items.add (juce::FlexItem (edgeSpacerWidth, 0.0f));
    items.add (spacer);
    // Keeps the middle of the bar clear of the logo, which is wider than the meter column.
    items.add (juce::FlexItem (meterColumnWidth - logoWidth + itemWidth, itemHeight));
    items.add (centred (fixedItem (fileGroup, 3 * itemWidth, itemHeight)));
    items.add (spacer);
    // Lands in the middle of the whole bar. Apart from the matching groups, spacers and edges, the
    // left side has 200 + (160 - 200 + itemWidth) and the right side itemWidth + 160, which are
    // equal. A change to one side's widths must be balanced on the other.
    items.add (centred (fixedItem (timeLabel, timeLabelWidth, itemHeight)));
    items.add (spacer);
    items.add (centred (fixedItem (transportGroup, 3 * itemWidth, itemHeight)));
    items.add (spacer);
    items.add (centred (fixedItem (exportButton, itemWidth, itemHeight)));
    items.add (juce::FlexItem (edgeSpacerWidth, 0.0f));
}

void HeadControlView::buildMeterColumn()
{
    setUpBox (meterColumn, juce::FlexBox::Direction::column, juce::FlexBox::AlignContent::flexStart,
              juce::FlexBox::JustifyContent::flexStart);
    meterColumn.items.add (fixedItem (volumeSlider, meterColumnWidth, itemHeight));
    // 145 centred in a column of 160 leaves 7.5 on each side.
    meterColumn.items.add (centred (fixedItem (levelMeter, meterWidth, meterHeight)));
}

void HeadControlView::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    transportListener.attach (KovraValueTree::getChild (handle, ids::transportPlayer));

    // The listener hears later changes alone, so each control is brought up to date by hand here.
    enableTransportButtons (KovraValueTree::getBool (transportNode(), ids::loaded));
    showTime ((double)transportNode().getProperty (ids::currentTime, 0.0));
    showPlayState (KovraValueTree::getInt (transportNode(), ids::transportState));
    loopButton.setToggleState (KovraValueTree::getBool (transportNode(), ids::looping),
                               juce::dontSendNotification);
    // The notification makes volumeChanged() run later, outside this call, and write the slider's
    // value to the node. A volume outside the slider's range is thus replaced by the nearest one
    // it can show.
    volumeSlider.setValue (KovraValueTree::getDouble (transportNode(), ids::volumeMaster),
                           juce::sendNotificationAsync);
}

void HeadControlView::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // Changes in nodes below the transport node arrive here too and are dropped by the type check.
    JUCE_ASSERT_MESSAGE_THREAD

    if (! KovraValueTree::isSameType (changed, transportNode()))
        return;

    if (property == ids::currentTime)
        showTime (KovraValueTree::getDouble (changed, ids::currentTime));

    if (property == ids::transportState)
        showPlayState (KovraValueTree::getInt (changed, ids::transportState));

    // Without a notification loopClicked() does not run, so a change that came from the node is
    // not written back to it.
    if (property == ids::looping)
        loopButton.setToggleState (KovraValueTree::getBool (changed, ids::looping),
                                   juce::dontSendNotification);

    if (property == ids::volumeMaster)
        volumeSlider.setValue (KovraValueTree::getDouble (changed, ids::volumeMaster),
                               juce::sendNotificationAsync);

    if (property == ids::loaded)
        enableTransportButtons (KovraValueTree::getBool (changed, ids::loaded));
}

// Cuts off rather than rounds, and drops whole hours: 3725.25 s is 62 minutes, shown as 2, then 5
// s and 250 ms, giving "02:05:250". The 64-bit steps keep the milliseconds of a long time from
// overflowing an int before the remainder is taken.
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
    // Lays out the nested boxes as well. A width of 1000 gives the row x = 5 and a width of 990.
    mainRow.performLayout (
        juce::Rectangle<float> (sideMargin, 0.0f, (float)getWidth() - 2 * sideMargin, (float)getHeight()));
}

// A disabled JUCE button ignores its shortcut as well, so Return, Space and Ctrl+L have no effect
// here until something is loaded.
void HeadControlView::enableTransportButtons (bool loaded)
{
    for (auto* button : {&backButton, &playButton, &loopButton})
        button->setEnabled (loaded);
}

void HeadControlView::showPlayState (int state)
{
    // The two requests count as done: "starting" already shows as playing and "pausing" as
    // stopped. A state outside these four leaves the button as it is.
    if (state == model::TransportPlayer::notPlayed || state == model::TransportPlayer::pausing)
        playButton.setToggleState (false, juce::dontSendNotification);
    else if (state == model::TransportPlayer::starting || state == model::TransportPlayer::playing)
        playButton.setToggleState (true, juce::dontSendNotification);
}

// The one way from the controls to the node. Other listeners hear the change, this view does not,
// and the null undo manager keeps it out of any undo history. As a template defined here, it can
// be used in this source file alone.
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
    // The button has already flipped: on asks for "starting", off for "pausing". These are
    // requests, and the states that others write afterwards reach the button through
    // showPlayState().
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
    // Both properties get the value read once above: with "back" at 12.5, the position and the
    // stop mark are each written as 12.5.
    write (ids::currentTime, back);
    write (ids::timestampStop, back);
}

} // namespace UI
