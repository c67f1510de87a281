/*
 * Lets the user choose an audio device type and hosts the settings panel for that type. The type
 * box, the manager's change message and a timer all lead to updateAllControls, which compares the
 * manager's current type with the one the panel was built for and replaces the panel when they
 * differ. The manager holds the real state and the dialog mirrors it. Layout runs from top to
 * bottom and ends by setting the dialog's own height.
 */
#include "ui/AudioDeviceDialog.h"

#include "ui/Palette.h"

namespace UI
{

namespace
{
constexpr int refreshIntervalMs = 1000;
constexpr int topMargin = 15;
} // namespace

juce::String getNoDeviceString()
{
    return "<< " + TRANS ("none") + " >>";
}

AudioDeviceDialog::AudioDeviceDialog (juce::AudioDeviceManager& deviceManager, int minInputs, int maxInputs,
                                      int minOutputs, int maxOutputs, bool showMidiInputOptions,
                                      bool showMidiOutputSelector, bool stereoPairs, bool hideAdvanced)
    : manager (deviceManager), minOutputChannels (minOutputs), maxOutputChannels (maxOutputs),
      minInputChannels (minInputs), maxInputChannels (maxInputs), showChannelsAsStereoPairs (stereoPairs),
      hideAdvancedOptionsWithButton (hideAdvanced)
{
    // Checked in debug builds only; in release builds the assertion reads nothing, so the two MIDI
    // flags are marked as unused.
    jassert (maxInputs == 0 && ! showMidiInputOptions && ! showMidiOutputSelector && ! hideAdvanced);
    juce::ignoreUnused (showMidiInputOptions, showMidiOutputSelector);

    const auto& types = manager.getAvailableDeviceTypes();

    if (types.size() > 1)
    {
        deviceTypeDropDown = std::make_unique<juce::ComboBox>();

        // Ids start at 1 because a ComboBox keeps 0 for "nothing selected"; readers subtract 1 to
        // get the index back.
        for (int i = 0; i < types.size(); ++i)
            deviceTypeDropDown->addItem (types.getUnchecked (i)->getTypeName(), i + 1);

        deviceTypeDropDown->setColour (juce::ComboBox::backgroundColourId,
                                       juce::Colour (palette::background));
        addAndMakeVisible (*deviceTypeDropDown);
        deviceTypeDropDown->onChange = [this] { updateDeviceType(); };

        deviceTypeDropDownLabel =
            std::make_unique<juce::Label> (juce::String(), TRANS ("Audio device type:"));
        deviceTypeDropDownLabel->setJustificationType (juce::Justification::centredRight);
        deviceTypeDropDownLabel->attachToComponent (deviceTypeDropDown.get(), true);
    }

    managerListener.attach (manager);
    updateAllControls();

    // The manager does not announce every device that comes or goes.
    startTimer (refreshIntervalMs);
}

AudioDeviceDialog::~AudioDeviceDialog()
{
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setLookAndFeel (nullptr);

    // The panel goes first, since its destructor still applies the shown device through the
    // manager.
    audioDeviceSettingsComp.reset();
    deviceTypeDropDownLabel.reset();
    deviceTypeDropDown.reset();
    stopTimer();
}

void AudioDeviceDialog::updateAllControls()
{
    // Setting the text also selects the item with that text, whose id gives the index below. A
    // notification here would come back through updateDeviceType.
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setText (manager.getCurrentAudioDeviceType(), juce::dontSendNotification);

    // The timer comes here once a second, so a rebuild without a new type would destroy boxes the
    // user may have open.
    if (audioDeviceSettingsComp == nullptr ||
        audioDeviceSettingsCompType != manager.getCurrentAudioDeviceType())
    {
        audioDeviceSettingsCompType = manager.getCurrentAudioDeviceType();
        audioDeviceSettingsComp.reset();

        const auto& types = manager.getAvailableDeviceTypes();
        const auto index = deviceTypeDropDown != nullptr ? deviceTypeDropDown->getSelectedId() - 1 : 0;

        if (juce::isPositiveAndBelow (index, types.size()) && types[index] != nullptr)
        {
            AudioDeviceSetupDetails details;
            details.manager = &manager;
            details.minNumInputChannels = minInputChannels;
            details.maxNumInputChannels = maxInputChannels;
            details.minNumOutputChannels = minOutputChannels;
            details.maxNumOutputChannels = maxOutputChannels;
            details.useStereoPairs = showChannelsAsStereoPairs;

            audioDeviceSettingsComp = std::make_unique<AudioDeviceSettingsPanel> (
                *types[index], details, hideAdvancedOptionsWithButton);
            addAndMakeVisible (*audioDeviceSettingsComp);
            // Must follow addAndMakeVisible: the panel's layout searches its parents for this
            // dialog to learn the row height.
            audioDeviceSettingsComp->updateAllControls();
        }
    }

    resized();
}

void AudioDeviceDialog::updateDeviceType()
{
    const auto& types = manager.getAvailableDeviceTypes();
    const auto index = deviceTypeDropDown->getSelectedId() - 1;

    if (! juce::isPositiveAndBelow (index, types.size()) || types[index] == nullptr)
        return;

    // The old panel refers to the old type and applies its device on destruction, so it has to go
    // before the manager switches.
    audioDeviceSettingsComp.reset();
    manager.setCurrentAudioDeviceType (types[index]->getTypeName(), true);
    updateAllControls();
}

void AudioDeviceDialog::resized()
{
    // The 3000 is just ample height to slice rows from. With a type row and a panel of height H,
    // the top edge moves 15, 39, 57, 57 + H, 63 + H, 87 + H, and the last value becomes the
    // dialog's height.
    juce::Rectangle<int> r (proportionOfWidth (0.35f), topMargin, proportionOfWidth (0.6f), 3000);
    const auto space = itemHeight / 4;

    if (deviceTypeDropDown != nullptr)
    {
        deviceTypeDropDown->setBounds (r.removeFromTop (itemHeight));
        r.removeFromTop (space * 3);
    }

    if (audioDeviceSettingsComp != nullptr)
    {
        // Laid out first so that getHeight is current when the row is cut.
        audioDeviceSettingsComp->resized();
        audioDeviceSettingsComp->setBounds (
            r.removeFromTop (audioDeviceSettingsComp->getHeight()).withX (0).withWidth (getWidth()));
        r.removeFromTop (space);
    }

    r.removeFromTop (itemHeight);
    setSize (getWidth(), r.getY());
}

void AudioDeviceDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void AudioDeviceDialog::timerCallback()
{
    updateAllControls();
}

} // namespace UI
