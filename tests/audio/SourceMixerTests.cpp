/*
 * Plays generated test projects through a SourceMixer block by block and compares each block with
 * the known signal at the position it should hold. A test builds a project, hands its sources to a
 * mixer, prepares the mixer and then pulls blocks, each of which moves the read position on.
 * Between pulls the tests change properties in the project's nodes, and the mixer has to follow
 * them without a new setSources call. Where stems are heard, the first block is a fade from
 * silence, so full gain is expected only from the second one. The last test changes settings on
 * one thread while another renders.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "audio/SourceMixer.h"
#include "foundation/tree/Identifiers.h"
#include "support/audio/AudioTestSupport.h"

using audio_test::StemSettings;
using audio_test::TestProject;
using audio_test::worstError;

namespace
{
// At this rate the 441000 samples a project reports last ten seconds, and a loop start given as
// 2.0 seconds is sample 88200.
constexpr double rate = 44100.0;
// Absolute error allowed per sample, 80 dB below full scale. It leaves room for float rounding in
// the filter and the gain ramps.
constexpr float tolerance = 1.0e-4f;

// Renders the next numSamples from the mixer's current position into a new stereo buffer. Waiting
// for the read-ahead first keeps the result independent of disk timing; passing false demands that
// the audio is already there.
juce::AudioBuffer<float> pull (model::SourceMixer& mixer, int numSamples, bool waitForDisk = true)
{
    if (waitForDisk)
        mixer.waitForReadAhead();

    juce::AudioBuffer<float> buffer (2, numSamples);
    // A new AudioBuffer holds undefined samples. Clearing it makes a channel the mixer leaves
    // alone, such as the second one of a mono project, read as silence.
    buffer.clear();
    mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, numSamples));
    return buffer;
}

// Takes from as the project position of the buffer's first sample and gain as the factor on the
// expected signal. It returns the larger error of the two channels, so one limit checks both.
float worstOfBothChannels (const juce::AudioBuffer<float>& buffer, juce::int64 from, float gain = 1.0f)
{
    return juce::jmax (worstError (buffer, 0, 0, buffer.getNumSamples(), from, gain),
                       worstError (buffer, 1, 0, buffer.getNumSamples(), from, gain));
}

/** A mixer that reads its sources on the calling thread, as an exporter does. */
class DirectMixer : public model::SourceMixer
{
public:
    DirectMixer() : model::SourceMixer (Reading::direct) {}
};

/** Two stems carry the signal and one is silent; with de-bleed bypassed each carrying stem gets
    half of the original, so what is heard shows which stems are in the mix. */
std::vector<StemSettings> twoOfThreeStems()
{
    // The middle stem is the silent one. Stems 0 and 2 together therefore give a gain of 1.0,
    // either of them alone 0.5, and stem 1 alone 0.0.
    return {StemSettings{}, StemSettings{true, 1.0, 4.0, true, true}, StemSettings{}};
}
} // namespace

TEST (SourceMixer, WithoutSourcesNothingIsLoadedAndBlocksStayUntouched)
{
    model::SourceMixer mixer;
    EXPECT_FALSE (mixer.isLoaded());
    // A length of -1 means that nothing is loaded, which a length of 0 could not tell apart from
    // an empty source.
    EXPECT_EQ (mixer.getTotalLength(), -1);
    EXPECT_EQ (mixer.getNextReadPosition(), 0);
    EXPECT_FALSE (mixer.isLooping());
    EXPECT_EQ (mixer.getNumChannels(), 0);
    EXPECT_EQ (mixer.getSampleRate(), 0.0);

    mixer.prepareToPlay (512, rate);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.applyGain (0.0f);
    // One sample that is not zero tells an untouched block from one the mixer has cleared to
    // silence.
    buffer.setSample (0, 7, 0.5f);
    mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
    EXPECT_EQ (buffer.getSample (0, 7), 0.5f);
    // Without sources a seek is ignored, and the position stays at 0.
    mixer.setNextReadPosition (1000);
    EXPECT_EQ (mixer.getNextReadPosition(), 0);
}

TEST (SourceMixer, FirstBlockAfterPreparingAndAfterEverySeekIsTheAudioOfThePosition)
{
    // Block sizes below, at and above the de-bleed filter's hop and size, dividing its
    // latency or not; the original alone, and stems whose de-bleed masks halve each; read
    // ahead for playback, or directly as an exporter reads.
    for (bool direct : {false, true})
    {
        for (bool withStems : {false, true})
        {
            for (int blockSize : {512, 1024, 256, 100, 441, 480, 3000})
            {
                SCOPED_TRACE (juce::String (blockSize) + (withStems ? " stems" : "") +
                              (direct ? " direct" : ""));
                TestProject project (withStems ? twoOfThreeStems() : std::vector<StemSettings>{});
                std::unique_ptr<model::SourceMixer> mixer;

                if (direct)
                    mixer = std::make_unique<DirectMixer>();
                else
                    mixer = std::make_unique<model::SourceMixer>();

                mixer->setSources (project.getSources());
                EXPECT_EQ (mixer->getTotalLength(), 441000);
                mixer->prepareToPlay (blockSize, rate);

                // Stems fade in over their first block.
                const auto first = pull (*mixer, blockSize);

                // With stems this block is a ramp from silence, so only the original alone can be
                // compared at full gain from sample 0.
                if (! withStems)
                {
                    EXPECT_LT (worstOfBothChannels (first, 0), tolerance);
                }

                EXPECT_LT (worstOfBothChannels (pull (*mixer, blockSize), blockSize), tolerance);

                // The targets jump far ahead, back to near the start, far ahead again, and then
                // back to a place 1001 samples before the previous target.
                for (juce::int64 target : {200000, 100, 300001, 299000})
                {
                    SCOPED_TRACE (target);
                    mixer->setNextReadPosition (target);
                    EXPECT_EQ (mixer->getNextReadPosition(), target);
                    // A seek does not fade the stems in again: the block right after it must
                    // already have full gain.
                    EXPECT_LT (worstOfBothChannels (pull (*mixer, blockSize), target), tolerance);
                    // The second block shows that the stream runs on from the target without a gap
                    // or a repeated sample.
                    EXPECT_LT (worstOfBothChannels (pull (*mixer, blockSize), target + blockSize), tolerance);
                    EXPECT_EQ (mixer->getNextReadPosition(), target + 2 * blockSize);
                }
            }
        }
    }
}

TEST (SourceMixer, IrregularHostBlocksGiveContinuousOutput)
{
    TestProject project (twoOfThreeStems());
    // Stem 1 is silent, so switching it off leaves the expected gain at 1.0 while the mix now
    // contains a stem that is not heard.
    project.stemNode (1).setProperty (ids::activated, false, nullptr);
    model::SourceMixer mixer;
    mixer.setSources (project.getSources());
    mixer.prepareToPlay (512, rate);
    pull (mixer, 512); // the stems fade in over the first block

    juce::int64 position = 512;

    // Sizes run from a single sample to nearly three times the prepared 512. Each block is
    // compared at the running position, so a sample lost or repeated in one block would also show
    // in those after it.
    for (int size : {515, 509, 100, 3, 512, 1, 1024, 1500, 777, 2})
    {
        SCOPED_TRACE (size);
        EXPECT_LT (worstOfBothChannels (pull (mixer, size), position), tolerance);
        position += size;
        EXPECT_EQ (mixer.getNextReadPosition(), position);
    }
}

TEST (SourceMixer, OriginalAloneWhenNoSeparationIsSelected)
{
    TestProject project;
    model::SourceMixer mixer;
    mixer.setSources (project.getSources());
    mixer.prepareToPlay (512, rate);
    // The original has no fade-in, unlike a stem, so its very first block is compared at full
    // gain.
    EXPECT_LT (worstOfBothChannels (pull (mixer, 512), 0), tolerance);

    project.originalNode.setProperty (ids::activated, false, nullptr);
    // Switching the original off takes effect on the next block as a whole, which must be exact
    // zeros and not a fade.
    EXPECT_EQ (pull (mixer, 512).getMagnitude (0, 512), 0.0f);
}

TEST (SourceMixer, HeardStemsFollowActivationAndTheOriginalOverridesThem)
{
    // Stems 0 and 2 add 0.5 each and stem 1 adds nothing, so {true, false, false} gives 0.5 and
    // {false, true, false} gives 0.0. With the original on, the gain is 1.0 whichever stems are
    // active.
    const struct
    {
        bool original;
        std::array<bool, 3> stems;
        float expectedGain;
    } cases[] = {
        {false, {true, true, true}, 1.0f},    {false, {true, false, true}, 1.0f},
        {false, {true, false, false}, 0.5f},  {false, {false, true, false}, 0.0f},
        {false, {false, false, false}, 0.0f}, {true, {false, false, false}, 1.0f},
        {true, {true, false, false}, 1.0f},
    };

    TestProject project (twoOfThreeStems());
    model::SourceMixer mixer;
    mixer.setSources (project.getSources());
    mixer.prepareToPlay (512, rate);
    juce::int64 position = 0;

    // The cases share one mixer, so each starts from the gains the previous one left behind, and
    // position runs on across them.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.original ? "original " : "") + juce::String ((int)c.stems[0]) +
                      juce::String ((int)c.stems[1]) + juce::String ((int)c.stems[2]));
        project.originalNode.setProperty (ids::activated, c.original, nullptr);

        for (int i = 0; i < 3; ++i)
        {
            // In the last case stem 0 is active with a gain of 0.1. Mixed in on top of the
            // original it would add 0.5 x 0.1 and give 1.05 instead of 1.0.
            project.stemNode (i).setProperty (ids::activated, c.stems[(size_t)i], nullptr);
            // Gains, mutes and solos are the stems' business; with the original heard they do nothing.
            project.stemNode (i).setProperty (ids::gain, c.original ? 0.1 : 1.0, nullptr);
        }

        pull (mixer, 512); // a stem heard again first fades to its gain
        position += 512;
        EXPECT_LT (worstOfBothChannels (pull (mixer, 512), position, c.expectedGain), tolerance);
        position += 512;
    }
}

TEST (SourceMixer, GainChangeRampsOverTheNextWholeBlockThenHolds)
{
    // The mixer is prepared for 512 in both runs. With host blocks of 1000 the ramp has to span
    // the host's block, not the prepared size.
    for (int hostBlock : {512, 1000})
    {
        SCOPED_TRACE (hostBlock);
        TestProject project ({StemSettings{}});
        model::SourceMixer mixer;
        mixer.setSources (project.getSources());
        mixer.prepareToPlay (512, rate);

        // A fresh stem fades in from silence over its first block.
        auto first = pull (mixer, hostBlock);
        EXPECT_NEAR (first.getSample (0, 0), 0.0f, tolerance);
        const auto last = hostBlock - 1;
        // The ramp starts at 0 and has gain m / hostBlock at sample m, so the last sample of a
        // block of 512 has 511 / 512. Full gain is first reached at the start of the next block.
        EXPECT_NEAR (first.getSample (0, last),
                     audio_test::signalAt (0, last) * static_cast<float> (last) / hostBlock, tolerance);

        project.stemNode (0).setProperty (ids::gain, 0.5, nullptr);
        auto ramp = pull (mixer, hostBlock);

        for (int m = 0; m < hostBlock; ++m)
        {
            // Falls in a straight line from 1.0 towards 0.5: with a block of 512, sample 0 still
            // has 1.0 and sample 256 has 0.75. Exactly 0.5 is reached only with the first sample
            // of the following block.
            const auto gain = 1.0f - 0.5f * static_cast<float> (m) / static_cast<float> (hostBlock);
            ASSERT_NEAR (ramp.getSample (1, m), gain * audio_test::signalAt (1, hostBlock + m), tolerance)
                << m;
        }

        EXPECT_LT (worstOfBothChannels (pull (mixer, hostBlock), 2 * hostBlock, 0.5f), tolerance);
    }
}

TEST (SourceMixer, DeBleedStrengthOfEachStemReachesTheProcessor)
{
    // Stem 0 alone is heard; stems 0 and 2 carry the same signal, so stem 0's mask is
    // 1 / (1 + its strength x 1) while stem 2 stays bypassed.
    TestProject project ({StemSettings{true, 1.0, 4.0, false}, StemSettings{false, 1.0, 4.0, true, true},
                          StemSettings{false, 1.0, 9.0, true}});
    model::SourceMixer mixer;
    mixer.setSources (project.getSources());
    mixer.prepareToPlay (512, rate);
    pull (mixer, 512);
    // Strength 4 gives 1 / (1 + 4). Stem 2 has strength 9, so a mix-up of the two would give 1 /
    // 10 instead. Stem 2 is not heard here, yet it still counts in the mask of stem 0.
    EXPECT_LT (worstOfBothChannels (pull (mixer, 512), 512, 1.0f / 5.0f), tolerance);

    // A change reaches every frame of the filter within its length, four blocks here.
    project.stemNode (0).setProperty (ids::bypass, true, nullptr);

    for (int i = 0; i < 4; ++i)
        pull (mixer, 512);

    // Two blocks before the change and four after it make 6 x 512 = 3072. A bypassed stem counts
    // with strength 1, hence 1 / (1 + 1).
    EXPECT_LT (worstOfBothChannels (pull (mixer, 512), 3072, 1.0f / 2.0f), tolerance);
}

TEST (SourceMixer, MonoProjectFillsTheFirstChannel)
{
    TestProject project ({}, 1);
    model::SourceMixer mixer;
    mixer.setSources (project.getSources());
    mixer.prepareToPlay (512, rate);
    EXPECT_EQ (mixer.getNumChannels(), 1);

    auto block = pull (mixer, 512);
    EXPECT_LT (worstError (block, 0, 0, 512, 0), tolerance);
    // The mixer must not copy the mono signal to the second channel, which keeps the silence pull
    // put there.
    EXPECT_EQ (block.getMagnitude (1, 0, 512), 0.0f);
}

// The gains are compared with one another, not with 1.0: a single 0.5 or four times 0.7 count as
// unmodified. NaN is unequal even to itself, so two NaN gains count as modified. Loading the
// sources is enough; nothing is prepared or played.
TEST (SourceMixer, GainsModifiedWhenStemGainsDiffer)
{
    const struct
    {
        std::vector<double> gains;
        bool modified;
    } cases[] = {
        {{0.5}, false},
        {{1.0, 1.0}, false},
        {{1.0, 0.5}, true},
        {{0.7, 0.7, 0.7, 0.7}, false},
        {{0.7, 0.7, 0.7, 0.2}, true},
        {{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()}, true},
    };

    for (const auto& c : cases)
    {
        std::vector<StemSettings> stems;

        for (auto gain : c.gains)
            stems.push_back (StemSettings{true, gain});

        TestProject project (stems);
        model::SourceMixer mixer;
        mixer.setSources (project.getSources());
        EXPECT_EQ (mixer.gainsModified(), c.modified);
    }
}

// A load that cannot be completed must throw instead of leaving out a source. The project owns the
// readers and the sources refer to them only weakly, so a reader released between getSources and
// setSources shows up as std::bad_weak_ptr.
TEST (SourceMixer, ReleasedReadersAndMissingNodesFailTheLoad)
{
    {
        TestProject project ({StemSettings{}, StemSettings{}});
        auto sources = project.getSources();
        project.readers[2].reset();
        model::SourceMixer mixer;
        EXPECT_THROW (mixer.setSources (sources), std::bad_weak_ptr);
        // A failed load leaves the mixer empty, not holding the sources that could still be
        // opened.
        EXPECT_FALSE (mixer.isLoaded());
    }
    {
        TestProject project ({StemSettings{}});
        // The node now announces two tracks while the project was built with one stem.
        project.separationNode.setProperty (ids::trackCount, 2, nullptr);
        model::SourceMixer mixer;
        EXPECT_THROW (mixer.setSources (project.getSources()), KovraValueTreeException);
    }
    {
        TestProject project;
        // Selects a separation by index in a project that was built without any.
        project.projectNode.setProperty (ids::selectedSeparation, 0, nullptr);
        model::SourceMixer mixer;
        EXPECT_THROW (mixer.setSources (project.getSources()), KovraValueTreeException);
    }
    {
        // The second project keeps its own readers, so the mixer whose load has just failed can be
        // used again with sources that work.
        TestProject project, another;
        auto sources = project.getSources();
        project.readers.clear();
        model::SourceMixer mixer;
        EXPECT_THROW (mixer.setSources (sources), std::bad_weak_ptr);

        // Sources cleared and loaded again work as new.
        mixer.setSources (another.getSources());
        mixer.clearSources();
        EXPECT_FALSE (mixer.isLoaded());
        mixer.setSources (another.getSources());
        mixer.prepareToPlay (256, rate);
        EXPECT_LT (worstOfBothChannels (pull (mixer, 256), 0), tolerance);
    }
}

TEST (SourceMixer, JumpBackToTheLoopStartNeedsNoWaiting)
{
    for (int blockSize : {512, 128, 441, 2048})
    {
        SCOPED_TRACE (blockSize);
        TestProject project;
        model::SourceMixer mixer;
        mixer.setSources (project.getSources());
        mixer.setLoopStart (2.0);
        mixer.prepareToPlay (blockSize, rate);
        // This lies 61800 samples past the loop start, so playing on from here does not come
        // across the audio at the loop start. The pull that follows is the only one that waits.
        mixer.setNextReadPosition (150000);
        pull (mixer, blockSize);

        // As on the audio thread: jump and play at once, several times over.
        for (int wrap = 0; wrap < 3; ++wrap)
        {
            // Targets are 88200, 88201 and 88202, so a jump need not hit the loop start exactly.
            // Two blocks are checked after each, which at a block size of 2048 takes 4096 samples
            // from the loop start without waiting.
            mixer.setNextReadPosition (88200 + wrap);
            EXPECT_LT (worstOfBothChannels (pull (mixer, blockSize, false), 88200 + wrap), tolerance);
            EXPECT_LT (worstOfBothChannels (pull (mixer, blockSize, false), 88200 + wrap + blockSize),
                       tolerance);
        }
    }
}

// The audio thread does not wait for the disk, so what it hears depends on timing. Only the
// absence of NaN and infinity can be checked, not the sample values.
TEST (SourceMixer, SettingsChangedOnTheMessageThreadWhileBlocksRender)
{
    TestProject project ({StemSettings{}, StemSettings{}, StemSettings{}, StemSettings{}});
    model::SourceMixer mixer;
    mixer.setSources (project.getSources());
    mixer.setLoopStart (1.0);
    mixer.prepareToPlay (512, rate);

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);

            while (! done)
            {
                mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        if (! std::isfinite (buffer.getSample (c, i)))
                            finite = false;

                ++blocks;
            }
        });

    // The fixed seed repeats the same sequence of changes in each run, although their timing
    // against the rendered blocks differs.
    juce::Random random (42);

    for (int i = 0; i < 400; ++i)
    {
        auto stem = project.stemNode (random.nextInt (4));
        stem.setProperty (ids::gain, random.nextDouble() * 2.0, nullptr);
        stem.setProperty (ids::strength, random.nextDouble() * 60.0, nullptr);
        stem.setProperty (ids::bypass, random.nextBool(), nullptr);
        stem.setProperty (ids::activated, random.nextBool(), nullptr);
        // The original is on in about one of eight rounds. It hides the stems, so they are left
        // audible for most of the changes.
        project.originalNode.setProperty (ids::activated, random.nextInt (8) == 0, nullptr);

        // Ten seeks in 400 rounds, with targets below 400000 so that they stay inside the 441000
        // samples. Loop starts are likewise kept below 8 of the 10 seconds.
        if (i % 40 == 0)
            mixer.setNextReadPosition (random.nextInt (400000));

        if (i % 100 == 0)
            mixer.setLoopStart (random.nextDouble() * 8.0);

        juce::Thread::sleep (random.nextInt (2));
    }

    // The changes may be through before the audio thread has done much, so at least 50 blocks are
    // awaited.
    while (blocks < 50)
        juce::Thread::sleep (1);

    // Must be set before the join, which would otherwise never return. The join in turn comes
    // before the last check and before the mixer and the flags go out of scope.
    done = true;
    audio.join();
    EXPECT_TRUE (finite);
}
