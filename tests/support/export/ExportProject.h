#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "audio/TransportPlayer.h"
#include "foundation/settings/SettingsStorage.h"
#include "model/OriginalTrack.h"
#include "model/Separation.h"
#include "support/export/ExportTestSupport.h"

#include <vector>

namespace export_test
{

/** A project in the model tree over real audio files, loaded into a transport player as the
    program does: the original track (the sum of the stems) and a separation of `numStems` stems,
    each a sine of its own frequency. Files and exports live in a scratch folder. */
struct ExportProject
{
    static constexpr double rate = 44100.0;

    explicit ExportProject (int numStems = 4, int channels = 2, int lengthInSamples = 22050,
                            const juce::StringPairArray& originalMetadata = {});
    ~ExportProject();

    KovraValueTree projectHandle() const;
    juce::ValueTree stemNode (int index) const;

    /** The samples of an audio file, all channels. */
    static juce::AudioBuffer<float> readAll (const juce::File& file);

    /** The stem's signal, before any processing. */
    static float stemSignal (int stem, int channel, int position);

    /** Default export vectors: every stem chosen and in the mix, files "<name>_stem<i><ext>". */
    std::vector<juce::File> stemFilesFor (const juce::String& extension) const;

    /** The settings file as the shell sets it up, before the player reads it. */
    struct Settings
    {
        Settings() { settings::setUpStorage (*holder); }
        settings::SharedSettings holder;
    };

    Settings settingsFile;
    juce::SharedResourcePointer<juce::ApplicationCommandManager> commandManager;
    ScratchFolder scratch;
    juce::File resources;
    juce::File output;
    juce::ValueTree root{"root"};
    juce::ValueTree projectNode;
    model::OriginalTrack original;
    model::Separation separation;
    model::TransportPlayer player;
    int numStems;
    int length;
};

} // namespace export_test
