#pragma once

#include "foundation/tree/ScopedListener.h"
#include "ui/AudioDeviceSetupDetails.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** The rows of the audio device dialog for one device type: the output device
    with its Test button, the output channel pairs, the sample rate, the buffer
    size and the device's own Control Panel and Reset buttons.

    Each choice is applied to the device manager at once; a device that cannot
    be opened is reported in a warning box with the manager's error text. The
    rows follow the manager's change messages. Only outputs are offered.
*/
class AudioDeviceSettingsPanel final : public juce::Component, private juce::ChangeListener
{
public:
    class ChannelSelectorListBox;

    AudioDeviceSettingsPanel (juce::AudioIODeviceType& type, const AudioDeviceSetupDetails& setup,
                              bool hideAdvancedOptionsWithButton);

    /** Applies the output box's choice once more, with the default output channels. */
    ~AudioDeviceSettingsPanel() override;

    /** Rebuilds the rows from the manager's current device. */
    void updateAllControls();

    /** Applies the boxes' choices to the manager; each box sets exactly one flag. */
    void updateConfig (bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate,
                       bool updateBufferSize);

    /** Opens the device's own control panel; false when there is no device or it has none. */
    bool showDeviceControlPanel();

    void resized() override;

    juce::ComboBox* getOutputDeviceBox() const noexcept { return outputDeviceDropDown.get(); }
    juce::ComboBox* getSampleRateBox() const noexcept { return sampleRateDropDown.get(); }
    juce::ComboBox* getBufferSizeBox() const noexcept { return bufferSizeDropDown.get(); }
    juce::TextButton* getTestButton() const noexcept { return testButton.get(); }
    juce::TextButton* getControlPanelButton() const noexcept { return showUIButton.get(); }
    juce::TextButton* getResetButton() const noexcept { return resetDeviceButton.get(); }
    ChannelSelectorListBox* getOutputChannelList() const noexcept { return outputChanList.get(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void updateOutputsComboBox();
    void addNamesToDeviceBox (juce::ComboBox& box, bool forInput);
    void showCorrectDeviceName (juce::ComboBox* box, bool isInput);
    void updateControlPanelButton();
    void updateResetButton();
    void updateSampleRateComboBox (juce::AudioIODevice& device);
    void updateBufferSizeComboBox (juce::AudioIODevice& device);
    void showDeviceUIPanel();
    void resetDevice();
    void removeChannelList();
    void removeRateAndBufferRows();

    juce::AudioIODeviceType& type;
    const AudioDeviceSetupDetails setup;

    std::unique_ptr<juce::ComboBox> outputDeviceDropDown, sampleRateDropDown, bufferSizeDropDown;
    std::unique_ptr<juce::Label> outputDeviceLabel, sampleRateLabel, bufferSizeLabel, outputChanLabel;
    std::unique_ptr<juce::TextButton> testButton, showUIButton, resetDeviceButton;
    std::unique_ptr<ChannelSelectorListBox> outputChanList;

    // Last, so that it goes first: no callback reaches a half-destroyed panel.
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> managerListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSettingsPanel)
};

/** The tick list of a device's channels, or of its channel pairs. A click on a
    tick switches the channel (pair) on or off within the requested counts. */
class AudioDeviceSettingsPanel::ChannelSelectorListBox final : public juce::ListBox,
                                                               private juce::ListBoxModel
{
public:
    enum BoxType
    {
        audioInputType = 0,
        audioOutputType = 1
    };

    ChannelSelectorListBox (const AudioDeviceSetupDetails& setup, BoxType type,
                            const juce::String& noItemsText);

    /** Reads the channel names of the current device again. */
    void refresh();

    /** Tall enough for two to about a hundred pixels' worth of rows. */
    int getBestHeight() const;

    /** True when the row's channel, or either channel of its pair, is on in the manager's set-up. */
    bool isRowOn (int row) const;

    /** Switches the row's channel (pair) on or off in the manager's set-up. */
    void flipEnablement (int row);

    const juce::StringArray& getItemNames() const noexcept { return items; }

    /** "Out 1" and "Out 2" give "Out 1 + 2": the second name without the words both share. */
    static juce::String getNameForChannelPair (const juce::String& name1, const juce::String& name2);

    /** Switches one bit, keeping between min and max bits set; at max, the farthest set bit gives way. */
    static void flipBit (juce::BigInteger& bits, int index, int minNumber, int maxNumber);

    void paint (juce::Graphics& g) override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    int getTickX() const { return getRowHeight(); }

    const AudioDeviceSetupDetails setup;
    const BoxType type;
    const juce::String noItemsText;
    juce::StringArray items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelSelectorListBox)
};

} // namespace UI
