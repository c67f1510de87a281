/*
 * Plays four looping stems through a transport player, once prepared for 512 samples and once for
 * 441, and counts the heap allocations made while audio blocks are fetched. The transport is
 * driven through properties of its tree node, and stem settings change in the same way between
 * blocks. Each block also has to move the mixer's read position, so a player that merely returned
 * without playing would not pass.
 */
#include <gtest/gtest.h>

#include "audio/TransportPlayer.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"
#include "support/AllocationCounter.h"
#include "support/TestEnvironment.h"
#include "support/audio/AudioTestSupport.h"

using audio_test::StemSettings;
using audio_test::TestProject;

TEST (AudioPathAllocation, PlayingAllocatesNothingThroughLoopsSeeksAndIrregularBlocks)
{
    settings::SharedSettings settingsHolder;
    settings::setUpStorage (*settingsHolder);
    // Holding these two shared objects here keeps them alive across both block sizes.
    juce::SharedResourcePointer<juce::ApplicationCommandManager> commandManager;

    for (int blockSize : {512, 441})
    {
        SCOPED_TRACE (blockSize);
        const StemSettings debleeded{true, 1.0, 4.0, false};
        TestProject project ({debleeded, debleeded, debleeded, debleeded});
        model::TransportPlayer player;
        player.bind (KovraValueTree (project.root));
        auto node = project.root.getChildWithName (ids::transportPlayer);
        player.prepareToPlay (blockSize, 44100.0);
        player.loadSources (project.getSources(), false);

        node.setProperty (ids::selectionBegin, 1.0, nullptr);
        node.setProperty (ids::selectionEnd, 1.2, nullptr);
        node.setProperty (ids::looping, true, nullptr);
        node.setProperty (ids::currentTime, 1.1, nullptr);
        node.setProperty (ids::transportState, 2, nullptr);
        // The player reaches state 3 only while messages are being pumped, so playback must not be
        // measured before this wait ends.
        ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return player.getState() == 3; }));

        juce::AudioBuffer<float> buffer (2, blockSize);
        // At 512 the five sizes add up to 1636 samples, so 400 blocks play 80 * 1636 = 130880
        // samples, against 8820 in the loop.
        const int sizes[] = {blockSize, blockSize - 3, 100, 3, blockSize};
        std::size_t allocations = 0;
        int stalls = 0;
        // The fixed seed makes every run change the same stems to the same values.
        juce::Random random (7);

        // About two seconds of audio: the 0.2 s loop wraps many times.
        for (int block = 0; block < 400; ++block)
        {
            if (block % 25 == 0)
            {
                auto stem = project.stemNode (random.nextInt (4));
                stem.setProperty (ids::gain, random.nextDouble(), nullptr);
                stem.setProperty (ids::strength, 1.0 + random.nextDouble() * 10.0, nullptr);
                stem.setProperty (ids::activated, random.nextBool(), nullptr);
                // The wait stands outside the counted scope, so the read-ahead has caught up with
                // the new settings before the next block is timed for a stall.
                player.getMixer()->waitForReadAhead();
            }

            const auto size = sizes[block % 5];
            const auto before = player.getMixer()->getNextReadPosition();
            {
                // The counter lives just for the callback, so allocations made by the property
                // writes above are not charged to playback.
                const test_support::AllocationCounter counter;
                player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, size));
                allocations += counter.count();
            }

            // Every block is played from memory: the position always moves.
            if (player.getMixer()->getNextReadPosition() == before)
                ++stalls;
        }

        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (stalls, 0);
        // The loop ends at 1.2 s; the extra 0.1 s is 4410 samples, more than the largest block, so
        // a position beyond it means the loop did not wrap.
        EXPECT_LT (player.getMixer()->getNextReadPosition(), 1.3 * 44100);
    }
}
