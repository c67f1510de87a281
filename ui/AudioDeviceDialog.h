#pragma once

#include "ui/AudioDeviceSettingsPanel.h"

namespace UI
{

/** The content of the "Select Audio Device" window.

    Every choice goes straight to the application's device manager; nothing is
    handed back when the window closes. The dialog holds only the device-type
    row (when there is more than one type) and one settings panel for the
    current type, which it rebuilds when the type changes. It is output-only:
    no input channels, no MIDI choices, output channels in stereo pairs.
*/
class AudioDeviceDialog final : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    /** Only the output-only set-up is supported: no inputs, no MIDI, advanced rows always shown. */
    AudioDeviceDialog (juce::AudioDeviceManager& manager, int minInputChannels, int maxInputChannels,
                       int minOutputChannels, int maxOutputChannels, bool showMidiInputOptions,
                       bool showMidiOutputSelector, bool showChannelsAsStereoPairs,
                       bool hideAdvancedOptionsWithButton);

    ~AudioDeviceDialog() override;

    /** The height of one row; the settings panel sizes its rows by it. */
    int getItemHeight() const noexcept { return itemHeight; }

    /** Brings the type row and the panel up to date with the manager; rebuilds the panel only for a new type.
     */
    void updateAllControls();

    /** The device-type box changed: the manager switches to the chosen type. */
    void updateDeviceType();

    void resized() override;

    juce::ComboBox* getDeviceTypeBox() const noexcept { return deviceTypeDropDown.get(); }
    AudioDeviceSettingsPanel* getSettingsPanel() const noexcept { return audioDeviceSettingsComp.get(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    juce::AudioDeviceManager& manager;
    std::unique_ptr<juce::ComboBox> deviceTypeDropDown;
    std::unique_ptr<juce::Label> deviceTypeDropDownLabel;
    std::unique_ptr<AudioDeviceSettingsPanel> audioDeviceSettingsComp;
    juce::String audioDeviceSettingsCompType;
    const int itemHeight = 24;
    const int minOutputChannels, maxOutputChannels, minInputChannels, maxInputChannels;
    const bool showChannelsAsStereoPairs, hideAdvancedOptionsWithButton;

    // Last, so that it goes first: no callback reaches a half-destroyed dialog.
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> managerListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceDialog)
};

/** The entry for no device in the device boxes: "<< none >>", its middle word translated. */
juce::String getNoDeviceString();

} // namespace UI
