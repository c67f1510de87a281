/*
 * Builds a project tree with an original song and two separated stems from mono WAV files on disk,
 * loads it into a TransportPlayer and compares the audio it delivers with the known signal. The
 * track activation is written first, then the sources are gathered, and only then is the player
 * bound, prepared and loaded. Play is requested through the player's tree node, and the blocks are
 * pulled by hand on the test's own thread.
 */
#include <gtest/gtest.h>

#include "audio/TransportPlayer.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"
#include "model/OriginalTrack.h"
#include "model/Separation.h"
#include "support/TestEnvironment.h"
#include "support/audio/AudioTestSupport.h"

namespace
{
// Writes 44100 samples at 44100 Hz, so each file lasts one second and the player has to publish an
// end time of 1.0. The silent variant has the same length but holds zeros.
juce::File writeMonoWav (const juce::File& file, bool silent)
{
    juce::WavAudioFormat wav;
    // The writer takes over the released stream and completes the file header when it is destroyed
    // at the return, so callers get a finished file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), 44100.0, 1, 24, {}, 0));
    juce::AudioBuffer<float> samples (1, 44100);

    for (int i = 0; i < samples.getNumSamples(); ++i)
        samples.setSample (0, i, silent ? 0.0f : audio_test::signalAt (0, i));

    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    return file;
}
} // namespace

TEST (TrackNodePlayback, ProjectTrackFilesPlayThroughThePlayer)
{
    settings::SharedSettings settingsHolder;
    settings::setUpStorage (*settingsHolder);
    juce::SharedResourcePointer<juce::ApplicationCommandManager> commandManager;

    const auto folder = test_support::getTemporaryHome().getChildFile ("Resources");
    const auto results = folder.getChildFile ("1");
    results.createDirectory();

    juce::ValueTree root ("root");
    auto projectNode =
        KovraValueTree::createChild ("project", KovraValueTree::withIndexPrefix (KovraValueTree (root), 0));
    const auto projectHandle = KovraValueTree::withIndexPrefix (KovraValueTree (projectNode), 0);
    projectNode.setProperty (ids::selectedSeparation, "1", nullptr);

    model::OriginalTrack original;
    original.create (projectHandle, writeMonoWav (folder.getChildFile ("song.wav"), false));
    writeMonoWav (results.getChildFile ("vocals.wav"), false);
    writeMonoWav (results.getChildFile ("other.wav"), true);
    model::Separation separation;
    separation.create (KovraValueTree::withIndexPrefix (projectHandle, 1), results,
                       {{"vocals.wav", 0}, {"other.wav", 4}});

    // What the track area writes once the stems are shown: the vocals alone are heard.
    original.deactivate();
    separation.stems[0]->node.setProperty (ids::activated, true, nullptr);

    model::ProjectSources sources;
    sources.project = projectHandle;
    original.addToSources (sources);
    separation.addToSources (sources);

    model::TransportPlayer player;
    player.bind (KovraValueTree (root));
    player.prepareToPlay (512, 44100.0);
    player.loadSources (sources, false);
    EXPECT_DOUBLE_EQ ((double)root.getChildWithName (ids::transportPlayer)[ids::endTime], 1.0);

    root.getChildWithName (ids::transportPlayer).setProperty (ids::transportState, 2, nullptr);
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return player.getState() == 3; }));

    juce::AudioBuffer<float> buffer (2, 512);
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512)); // the stem fades in
    // This block holds samples 512 to 1023 of the song, which is why the comparison below starts
    // at 512.
    player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));

    // The mono stem, unchanged by de-bleed since the other stem is silent, on both channels.
    EXPECT_LT (audio_test::worstError (buffer, 0, 0, 512, 512), 1.0e-3f);

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
}
