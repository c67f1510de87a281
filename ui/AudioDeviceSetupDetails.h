#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace UI
{

/** What the audio device panel asks of the device manager: the channel counts to request and
    whether channels are listed in stereo pairs. Copied by value into every control that needs it. */
struct AudioDeviceSetupDetails
{
    juce::AudioDeviceManager* manager = nullptr;
    int minNumInputChannels = 0;
    int maxNumInputChannels = 0;
    int minNumOutputChannels = 0;
    int maxNumOutputChannels = 0;
    bool useStereoPairs = false;
};

} // namespace UI
