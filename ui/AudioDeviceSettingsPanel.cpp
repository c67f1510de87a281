/*
 * Shows the settings of one audio device type: output device, active channels, sample rate, buffer
 * size and the device's own control panel. updateAllControls rebuilds the rows from the manager's
 * open device, and runs again on the manager's change message. User choices travel the other way:
 * a box calls updateConfig and a channel row calls flipEnablement, both of which copy the
 * manager's set-up, alter it and apply it. Item ids carry the values, so selecting and reading
 * back must use the same mapping. The panel has to sit inside an AudioDeviceDialog before its
 * layout does anything.
 */
#include "ui/AudioDeviceSettingsPanel.h"

#include "ui/AudioDeviceDialog.h"
#include "ui/FlexLayout.h"
#include "ui/Palette.h"

#include <cmath>

namespace UI
{

namespace
{
// Used only to work out the milliseconds shown beside a buffer size when the device reports no
// rate.
constexpr double fallbackSampleRate = 48000.0;
// A size is listed only if it is here and the device reports it too.
constexpr std::array<int, 3> offeredBufferSizes{256, 512, 1024};
constexpr int bottomPadding = 4;
constexpr int maxListRowHeight = 22;
constexpr int listOutline = 1;

// The attached label joins the owner's parent and follows the owner by itself, so it needs no
// addAndMakeVisible; the caller still owns it.
std::unique_ptr<juce::Label> makeLabelLeftOf (juce::Component& owner, const juce::String& text)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->attachToComponent (&owner, true);
    return label;
}

std::unique_ptr<juce::ComboBox> makeBox (juce::Component& parent)
{
    auto box = std::make_unique<juce::ComboBox>();
    box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (palette::background));
    parent.addAndMakeVisible (*box);
    return box;
}

/** Makes the box and its label the first time, and empties the box for its new items after that. */
void prepareForRefill (juce::Component& parent, std::unique_ptr<juce::ComboBox>& box,
                       std::unique_ptr<juce::Label>& label, const juce::String& labelText)
{
    // A new box has no onChange yet; the caller sets it after filling and selecting, in both
    // cases.
    if (box == nullptr)
    {
        box = makeBox (parent);
        label = makeLabelLeftOf (*box, labelText);
        return;
    }

    // Refilled without a change message: the refill is not a choice of the user.
    box->clear (juce::dontSendNotification);
    // The old handler stays off until the caller has added the items and restored the selection.
    box->onChange = nullptr;
}
} // namespace

AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (juce::AudioIODeviceType& deviceType,
                                                    const AudioDeviceSetupDetails& details,
                                                    bool hideAdvancedOptionsWithButton)
    : type (deviceType), setup (details)
{
    // The rate and buffer rows are always shown in this program.
    jassert (! hideAdvancedOptionsWithButton);
    juce::ignoreUnused (hideAdvancedOptionsWithButton);

    // A device type has to be scanned before it can be asked for its device names.
    type.scanForDevices();
    managerListener.attach (*setup.manager);
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel()
{
    // Has to come before the resets: it reads the output box, and it may make a new control panel
    // button, which the resets below then remove.
    updateConfig (true, false, true, true);

    for (auto* box : {outputDeviceDropDown.get(), sampleRateDropDown.get(), bufferSizeDropDown.get()})
        if (box != nullptr)
            box->setLookAndFeel (nullptr);

    if (testButton != nullptr)
        testButton->setLookAndFeel (nullptr);

    outputChanList.reset();
    resetDeviceButton.reset();
    showUIButton.reset();
    testButton.reset();
    outputChanLabel.reset();
    bufferSizeLabel.reset();
    sampleRateLabel.reset();
    outputDeviceLabel.reset();
    bufferSizeDropDown.reset();
    sampleRateDropDown.reset();
    outputDeviceDropDown.reset();
}

void AudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

// Refreshes the device box and buttons first, then the rows that need an open device. Controls are
// made when first needed and removed when the device no longer calls for them, so a control
// pointer may be null between calls.
void AudioDeviceSettingsPanel::updateAllControls()
{
    updateOutputsComboBox();
    updateControlPanelButton();
    updateResetButton();

    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        // The list is offered only when there is something to choose. With a minimum of 2 and a
        // two-channel device, 2 < 2 fails and no list appears, as neither channel could be
        // switched off.
        if (setup.maxNumOutputChannels > 0 &&
            setup.minNumOutputChannels < device->getOutputChannelNames().size())
        {
            if (outputChanList == nullptr)
            {
                outputChanList =
                    std::make_unique<ChannelSelectorListBox> (setup, ChannelSelectorListBox::audioOutputType,
                                                              TRANS ("(no audio output channels found)"));
                addAndMakeVisible (*outputChanList);
                outputChanLabel = makeLabelLeftOf (*outputChanList, TRANS ("Active output channels:"));
                outputChanLabel->setJustificationType (juce::Justification::centredRight);
            }

            // The list component survives updates; only its names and ticks are read again.
            outputChanList->refresh();
        }
        else
        {
            removeChannelList();
        }

        updateSampleRateComboBox (*device);
        updateBufferSizeComboBox (*device);
    }
    else
    {
        // Channels, rates and buffer sizes are asked of the open device, so without one these rows
        // cannot be filled.
        removeChannelList();
        removeRateAndBufferRows();

        if (outputDeviceDropDown != nullptr)
            outputDeviceDropDown->setSelectedId (-1, juce::dontSendNotification);
    }

    sendLookAndFeelChange();
    resized();

    auto lowest = 0;

    for (auto* child : getChildren())
        lowest = juce::jmax (lowest, child->getBottom());

    setSize (getWidth(), lowest + bottomPadding);
}

void AudioDeviceSettingsPanel::removeChannelList()
{
    outputChanLabel.reset();
    outputChanList.reset();
}

void AudioDeviceSettingsPanel::removeRateAndBufferRows()
{
    sampleRateLabel.reset();
    sampleRateDropDown.reset();
    bufferSizeLabel.reset();
    bufferSizeDropDown.reset();
}

void AudioDeviceSettingsPanel::updateOutputsComboBox()
{
    // A type whose devices serve input and output together needs the box even if no outputs are
    // wanted, because it is then the one place to choose the device.
    if (setup.maxNumOutputChannels > 0 || ! type.hasSeparateInputsAndOutputs())
    {
        if (outputDeviceDropDown == nullptr)
        {
            outputDeviceDropDown = makeBox (*this);
            outputDeviceDropDown->onChange = [this] { updateConfig (true, false, false, false); };
            outputDeviceLabel =
                makeLabelLeftOf (*outputDeviceDropDown,
                                 type.hasSeparateInputsAndOutputs() ? TRANS ("Output:") : TRANS ("Device:"));

            if (setup.maxNumOutputChannels > 0)
            {
                testButton = std::make_unique<juce::TextButton> (TRANS ("Test"), TRANS ("Plays a test tone"));
                testButton->setColour (juce::TextButton::buttonColourId, juce::Colour (palette::background));
                testButton->setColour (juce::TextButton::buttonOnColourId,
                                       juce::Colour (palette::background));
                addAndMakeVisible (*testButton);
                testButton->onClick = [this] { setup.manager->playTestSound(); };
            }
        }

        // Refilling leaves the "none" entry selected; showCorrectDeviceName below then selects the
        // device that is really open.
        addNamesToDeviceBox (*outputDeviceDropDown, false);
    }

    showCorrectDeviceName (outputDeviceDropDown.get(), false);
}

void AudioDeviceSettingsPanel::addNamesToDeviceBox (juce::ComboBox& box, bool forInput)
{
    box.clear (juce::dontSendNotification);

    const auto names = type.getDeviceNames (forInput);

    // Device i gets id i + 1, as id 0 means no selection in a ComboBox. The "none" entry takes -1,
    // which updateConfig recognises by its sign.
    for (int i = 0; i < names.size(); ++i)
        box.addItem (names[i], i + 1);

    box.addItem (getNoDeviceString(), -1);
    box.setSelectedId (-1, juce::dontSendNotification);
}

void AudioDeviceSettingsPanel::showCorrectDeviceName (juce::ComboBox* box, bool isInput)
{
    if (box == nullptr)
        return;

    const auto index = type.getIndexOfDevice (setup.manager->getCurrentAudioDevice(), isInput);
    // Index 0 becomes id 1, while -1 (no device found) stays -1 and so selects the "none" entry.
    // Adding 1 to it as well would give 0 and leave the box blank.
    box->setSelectedId (index < 0 ? index : index + 1, juce::dontSendNotification);

    if (! isInput && testButton != nullptr)
        testButton->setEnabled (index >= 0);
}

// Drops the button and makes it anew on each call, so that it is there only while the open device
// has a control panel.
void AudioDeviceSettingsPanel::updateControlPanelButton()
{
    showUIButton.reset();

    auto* device = setup.manager->getCurrentAudioDevice();

    if (device != nullptr && device->hasControlPanel())
    {
        showUIButton = std::make_unique<juce::TextButton> (TRANS ("Control Panel"),
                                                           TRANS ("Opens the device's own control panel"));
        addAndMakeVisible (*showUIButton);
        showUIButton->onClick = [this] { showDeviceUIPanel(); };
    }

    resized();
}

// Follows the same condition as the control panel button, but keeps an existing button instead of
// making it again.
void AudioDeviceSettingsPanel::updateResetButton()
{
    auto* device = setup.manager->getCurrentAudioDevice();

    if (device == nullptr || ! device->hasControlPanel())
    {
        resetDeviceButton.reset();
        return;
    }

    if (resetDeviceButton != nullptr)
        return;

    resetDeviceButton = std::make_unique<juce::TextButton> (
        TRANS ("Reset Device"),
        TRANS ("Resets the audio interface - sometimes needed after changing a device's "
               "properties in its custom control panel"));
    addAndMakeVisible (*resetDeviceButton);
    resetDeviceButton->onClick = [this] { resetDevice(); };
    resized();
}

void AudioDeviceSettingsPanel::updateSampleRateComboBox (juce::AudioIODevice& device)
{
    prepareForRefill (*this, sampleRateDropDown, sampleRateLabel, TRANS ("Sample rate:"));

    // The id is the rate itself in whole hertz: 44100.0 becomes "44100 Hz" with id 44100, which
    // updateConfig writes straight into the set-up.
    for (const auto rate : device.getAvailableSampleRates())
    {
        const auto rounded = juce::roundToInt (rate);
        sampleRateDropDown->addItem (juce::String (rounded) + " Hz", rounded);
    }

    sampleRateDropDown->setSelectedId (juce::roundToInt (device.getCurrentSampleRate()),
                                       juce::dontSendNotification);
    sampleRateDropDown->onChange = [this] { updateConfig (false, false, true, false); };
}

void AudioDeviceSettingsPanel::updateBufferSizeComboBox (juce::AudioIODevice& device)
{
    prepareForRefill (*this, bufferSizeDropDown, bufferSizeLabel, TRANS ("Audio buffer size:"));

    auto rate = device.getCurrentSampleRate();

    // Avoids dividing by zero below when the device has no valid rate.
    if (rate <= 0.0)
        rate = fallbackSampleRate;

    for (const auto size : device.getAvailableBufferSizes())
    {
        if (std::find (offeredBufferSizes.begin(), offeredBufferSizes.end(), size) ==
            offeredBufferSizes.end())
            continue;

        // The size is its own id. 512 samples at 48000 Hz give 512 * 1000 / 48000, shown as "512
        // samples (10.7 ms)".
        bufferSizeDropDown->addItem (
            juce::String (size) + " samples (" + juce::String (size * 1000.0 / rate, 1) + " ms)", size);
    }

    // If the current size is not among the items, nothing is selected; the id then reads as 0,
    // which updateConfig does not apply.
    bufferSizeDropDown->setSelectedId (device.getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeDropDown->onChange = [this] { updateConfig (false, false, false, true); };
}

// Applies what the boxes show. The branches exclude each other: a device flag wins over the rate
// flag, and the rate flag over the buffer flag, so one call carries out one kind of change.
void AudioDeviceSettingsPanel::updateConfig (bool updateOutputDevice, bool updateInputDevice,
                                             bool updateSampleRate, bool updateBufferSize)
{
    // Starting from the manager's current set-up keeps the settings that this call does not touch.
    auto config = setup.manager->getAudioDeviceSetup();
    juce::String error;

    if (updateOutputDevice || updateInputDevice)
    {
        // The "none" entry has a negative id and is stored as an empty name; its visible text must
        // not reach the manager as a device name.
        if (outputDeviceDropDown != nullptr)
            config.outputDeviceName =
                outputDeviceDropDown->getSelectedId() < 0 ? juce::String() : outputDeviceDropDown->getText();

        if (! type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        if (updateInputDevice)
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        // Returns an empty string on success. The second argument marks the set-up as the user's
        // own choice.
        error = setup.manager->setAudioDeviceSetup (config, true);

        // If the device could not be opened, the box goes back to what the manager really has
        // open.
        showCorrectDeviceName (outputDeviceDropDown.get(), false);
        updateControlPanelButton();
        resized();
    }
    else if (updateSampleRate)
    {
        if (sampleRateDropDown != nullptr && sampleRateDropDown->getSelectedId() > 0)
        {
            config.sampleRate = sampleRateDropDown->getSelectedId();
            error = setup.manager->setAudioDeviceSetup (config, true);
        }
    }
    else if (updateBufferSize)
    {
        if (bufferSizeDropDown != nullptr && bufferSizeDropDown->getSelectedId() > 0)
        {
            config.bufferSize = bufferSizeDropDown->getSelectedId();
            error = setup.manager->setAudioDeviceSetup (config, true);
        }
    }

    // Shown asynchronously, so this method returns without waiting for the user.
    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                TRANS ("Error when trying to open audio device!"), error);
}

// Returns false when no device is open, otherwise what the device's panel reports;
// showDeviceUIPanel reopens the device on true.
bool AudioDeviceSettingsPanel::showDeviceControlPanel()
{
    auto* device = setup.manager->getCurrentAudioDevice();

    if (device == nullptr)
        return false;

    // The application's own windows ignore input while the device's panel is up.
    juce::Component modalBlocker;
    modalBlocker.setOpaque (true);
    modalBlocker.addToDesktop (0);
    // The modal state lasts as long as this local component, so it ends when the method returns.
    modalBlocker.enterModalState();

    return device->showControlPanel();
}

void AudioDeviceSettingsPanel::showDeviceUIPanel()
{
    if (! showDeviceControlPanel())
        return;

    // Closing comes first: the restart brings back the device that was running when it was closed.
    setup.manager->closeAudioDevice();
    setup.manager->restartLastAudioDevice();

    // The device's panel may have left another window in front.
    if (auto* window = getTopLevelComponent())
        window->toFront (true);
}

void AudioDeviceSettingsPanel::resetDevice()
{
    setup.manager->closeAudioDevice();
    setup.manager->restartLastAudioDevice();
}

// Places the rows from top to bottom, with y as the running top edge; a missing control takes no
// room. The height depends on the row height and the controls present, not on the panel's width,
// so the dialog can ask for it before setting the width.
void AudioDeviceSettingsPanel::resized()
{
    auto* dialog = findParentComponentOfClass<AudioDeviceDialog>();

    if (dialog == nullptr)
        return;

    const auto h = dialog->getItemHeight();
    const auto space = h / 4;

    // The labels' column takes the width its longest label needs at its size (a translation is often
    // longer than the English), up to most of the panel; the boxes take what is left.
    auto labelsWidth = proportionOfWidth (0.35f);

    for (auto* label :
         {outputDeviceLabel.get(), outputChanLabel.get(), sampleRateLabel.get(), bufferSizeLabel.get()})
        if (label != nullptr)
            labelsWidth = juce::jmax (labelsWidth, (int)std::ceil (widthToShow (*label)));

    // The column takes from 35 to 60 percent of the width, and 5 percent stays free at the right.
    // In a panel 400 wide, a label needing 180 gives x0 = 180 and w = 200; one needing 300 is held
    // to 240.
    const auto x0 = juce::jmin (labelsWidth, proportionOfWidth (0.6f));
    const auto w = getWidth() - x0 - proportionOfWidth (0.05f);
    auto y = 0;

    // A label attached to a box measures itself in a font that may lack its glyphs: it is given the column.
    const auto placeLabelOf = [x0] (juce::Label* label, const juce::Component& box)
    {
        // Call this after the box has its bounds: an attached label moves itself whenever its box
        // moves, which would undo an earlier placement.
        if (label != nullptr)
            label->setBounds (0, box.getY(), x0, box.getHeight());
    };

    if (outputDeviceDropDown != nullptr)
    {
        juce::Rectangle<int> row (x0, y, w, h);

        if (testButton != nullptr)
        {
            testButton->changeWidthToFitText (h);
            // The button is cut from the right end of the row and can be no wider than the row;
            // the box gets what remains.
            testButton->setBounds (row.removeFromRight (juce::jmin (testButton->getWidth(), row.getWidth())));
            row.removeFromRight (space);
        }

        outputDeviceDropDown->setBounds (row);
        placeLabelOf (outputDeviceLabel.get(), *outputDeviceDropDown);
        y += h + space;
    }

    if (outputChanList != nullptr)
    {
        // The row height has to be set first, because getBestHeight multiplies by it.
        outputChanList->setRowHeight (juce::jmin (maxListRowHeight, h));
        const auto listHeight = outputChanList->getBestHeight();
        outputChanList->setBounds (x0, y, w, listHeight);

        // Centres a label of one row's height beside the list: with a list of 90 and rows of 24,
        // it starts 33 below the list's top.
        if (outputChanLabel != nullptr)
            outputChanLabel->setBounds (0, y + (listHeight - h) / 2, x0, h);

        y += listHeight + space;
    }

    y += 2 * space;

    for (auto* box : {sampleRateDropDown.get(), bufferSizeDropDown.get()})
    {
        if (box == nullptr)
            continue;

        box->setVisible (true);
        box->setBounds (x0, y, w, h);
        placeLabelOf (box == sampleRateDropDown.get() ? sampleRateLabel.get() : bufferSizeLabel.get(), *box);
        y += h + space;
    }

    y += space;

    if (showUIButton != nullptr || resetDeviceButton != nullptr)
    {
        auto x = x0;

        for (auto* button : {showUIButton.get(), resetDeviceButton.get()})
        {
            if (button == nullptr)
                continue;

            button->setVisible (true);
            button->changeWidthToFitText (h);
            button->setTopLeftPosition (x, y);
            x += button->getWidth() + space;
        }

        y += h + space;
    }

    // A changed size calls resized again, but the second pass reaches the same y and stops there.
    // With h = 24, a device row, a four-row list, and rate and buffer rows, y runs 30, 126, 138,
    // 198, 204; a button row makes it 234.
    setSize (getWidth(), y);
}

//==============================================================================
AudioDeviceSettingsPanel::ChannelSelectorListBox::ChannelSelectorListBox (
    const AudioDeviceSetupDetails& details, BoxType boxType, const juce::String& textWhenEmpty)
    : juce::ListBox (juce::String(), nullptr), setup (details), type (boxType), noItemsText (textWhenEmpty)
{
    // The items are filled before the list becomes its own model, because the model's methods read
    // them.
    refresh();
    setModel (this);
    setOutlineThickness (listOutline);
}

// Reads the channel names again from the open device. Without a device the items stay empty and
// paint shows the text for an empty list.
void AudioDeviceSettingsPanel::ChannelSelectorListBox::refresh()
{
    items.clear();

    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        const auto names =
            type == audioInputType ? device->getInputChannelNames() : device->getOutputChannelNames();

        if (setup.useStereoPairs)
        {
            // In stereo mode row r stands for channels 2r and 2r + 1; isRowOn and flipEnablement
            // rely on this. Five channels give three rows, the last with the fifth channel's name
            // alone.
            for (int i = 0; i < names.size(); i += 2)
                items.add (i + 1 < names.size() ? getNameForChannelPair (names[i], names[i + 1]) : names[i]);
        }
        else
        {
            items = names;
        }
    }

    updateContent();
    // The ticks can change while the number of rows stays the same, so a repaint is asked for as
    // well.
    repaint();
}

// Joins two channel names without repeating the words they start with. "Output 1" and "Output 2"
// share "Output " and give "Output 1 + 2"; "Left" and "Right" share nothing and give "Left +
// Right".
juce::String
AudioDeviceSettingsPanel::ChannelSelectorListBox::getNameForChannelPair (const juce::String& name1,
                                                                         const juce::String& name2)
{
    juce::String commonBit;

    // Ends with the longest common start, ignoring case. The whole of name1 is not tried, so at
    // least its last character stays out of the shared part.
    for (int j = 0; j < name1.length(); ++j)
        if (name1.substring (0, j).equalsIgnoreCase (name2.substring (0, j)))
            commonBit = name1.substring (0, j);

    // Only whole words are shared: "Out 11" and "Out 12" share "Out ", not "Out 1".
    while (commonBit.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (commonBit.getLastCharacter()))
        commonBit = commonBit.dropLastCharacters (1);

    return name1.trim() + " + " + name2.substring (commonBit.length()).trim();
}

// Asks the manager each time instead of keeping a copy, so a tick shows what is in force. A pair
// counts as on when either of its channels is on: row 1 looks at channels 2 and 3.
bool AudioDeviceSettingsPanel::ChannelSelectorListBox::isRowOn (int row) const
{
    const auto config = setup.manager->getAudioDeviceSetup();
    const auto& channels = type == audioInputType ? config.inputChannels : config.outputChannels;

    if (setup.useStereoPairs)
        return channels[row * 2] || channels[row * 2 + 1];

    return channels[row];
}

// Toggles one bit within the limits. Switching off is refused once only minNumber bits are set;
// switching on at maxNumber first gives up another bit.
void AudioDeviceSettingsPanel::ChannelSelectorListBox::flipBit (juce::BigInteger& bits, int index,
                                                                int minNumber, int maxNumber)
{
    const auto numActive = bits.countNumberOfSetBits();

    if (bits[index])
    {
        if (numActive > minNumber)
            bits.setBit (index, false);

        return;
    }

    if (numActive >= maxNumber)
    {
        const auto firstActive = bits.findNextSetBit (0);

        // With a maximum of 2 and bits 0 and 1 set, choosing 3 drops 0 and leaves 1 and 3. With 1
        // and 2 set, choosing 0 lies below the lowest, so the highest goes, leaving 0 and 1.
        if (firstActive >= 0 && index > firstActive)
            bits.setBit (firstActive, false);
        else
            bits.setBit (bits.getHighestBit(), false);
    }

    bits.setBit (index, true);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::flipEnablement (int row)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    auto config = setup.manager->getAudioDeviceSetup();
    const auto forInput = type == audioInputType;
    auto& channels = forInput ? config.inputChannels : config.outputChannels;
    const auto minNumber = forInput ? setup.minNumInputChannels : setup.minNumOutputChannels;
    const auto maxNumber = forInput ? setup.maxNumInputChannels : setup.maxNumOutputChannels;

    // While the default flag is set, the manager picks the channels itself and would ignore the
    // bits changed below.
    if (forInput)
        config.useDefaultInputChannels = false;
    else
        config.useDefaultOutputChannels = false;

    // Pairs are toggled as single bits, so the limits are halved, and are then spread back over
    // the channels. With a maximum of 2 and channels 0 and 1 on, clicking row 1 turns pair 0 off
    // and pair 1 on, which sets channels 2 and 3.
    if (setup.useStereoPairs)
    {
        constexpr int numPairs = 128;
        juce::BigInteger pairs;

        for (int k = 0; k < numPairs; ++k)
            if (channels[k * 2] || channels[k * 2 + 1])
                pairs.setBit (k);

        flipBit (pairs, row, minNumber / 2, maxNumber / 2);

        // Writes both channels of each pair alike, so a pair that was half on becomes fully on.
        for (int k = 0; k < numPairs; ++k)
        {
            channels.setBit (k * 2, pairs[k]);
            channels.setBit (k * 2 + 1, pairs[k]);
        }
    }
    else
    {
        flipBit (channels, row, minNumber, maxNumber);
    }

    // A choice the device cannot take is simply not applied.
    setup.manager->setAudioDeviceSetup (config, true);
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getBestHeight() const
{
    const auto height = getRowHeight();
    // Room for two rows at least, and for as many as fit in 100 pixels at most. With rows of 22
    // that is two to four: one item gives 46 with the outline, ten items give 90 and scroll.
    const auto rows = juce::jlimit (2, juce::jmax (2, 100 / height), items.size());
    return height * rows + 2 * juce::ListBox::getOutlineThickness();
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getNumRows()
{
    return items.size();
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::paintListBoxItem (int row, juce::Graphics& g,
                                                                         int width, int height, bool)
{
    // A ListBox may ask for rows past the last item, to fill its visible area.
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    g.fillAll (findColour (juce::ListBox::backgroundColourId));

    const auto on = isRowOn (row);
    const auto tickX = getTickX();
    const auto tickSize = (float)height * 0.75f;

    // The box ends at tickX and the text starts 5 pixels after it, so listBoxItemClicked can tell
    // the two apart by x alone. In a row 22 high the box is 16.5 wide and starts 2.75 from the
    // top.
    getLookAndFeel().drawTickBox (g, *this, (float)tickX - tickSize, ((float)height - tickSize) * 0.5f,
                                  tickSize, tickSize, on, true, true, false);

    g.setFont ((float)height * 0.6f);
    g.setColour (findColour (juce::ListBox::textColourId, true).withMultipliedAlpha (on ? 1.0f : 0.6f));
    g.drawText (items[row], tickX + 5, 0, width - tickX - 5, height, juce::Justification::centredLeft, true);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // Selects without scrolling, so the rows stay where they are under the mouse.
    selectRow (row, true, true);

    // Only a click left of the tick box's right edge toggles the channel; elsewhere a single click
    // just selects the row.
    if (e.x < getTickX())
        flipEnablement (row);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemDoubleClicked (int row,
                                                                                 const juce::MouseEvent&)
{
    flipEnablement (row);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::returnKeyPressed (int row)
{
    flipEnablement (row);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ListBox::backgroundColourId));

    if (items.isEmpty())
    {
        g.setColour (juce::Colour (palette::grey));
        g.setFont (0.5f * (float)getRowHeight());
        // The text is centred in the upper half of the list.
        g.drawText (noItemsText, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
    }
}

} // namespace UI
