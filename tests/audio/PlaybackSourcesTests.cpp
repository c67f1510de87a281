/*
 * Checks how the stem and original sources take their settings from tree nodes and how they read
 * samples from a file. A source is built on a reader and then bound to its node; binding reads the
 * stored values, and later property changes reach the source through the tree. Changes take effect
 * at once in these tests, with no message loop in between. Gains are handed out as a start and end
 * pair, so that a block can ramp between them.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "audio/OriginalSource.h"
#include "audio/StemSource.h"
#include "foundation/tree/Identifiers.h"
#include "support/audio/AudioTestSupport.h"

using audio_test::StemSettings;
using audio_test::TestProject;

namespace
{
// Reader 0 belongs to the original, so stem 0 uses reader 1, stem 1 reader 2, and so on. The
// source refers to the project's reader, so the project has to outlive it.
std::unique_ptr<model::StemSource> boundStem (const TestProject& project, int index)
{
    auto stem = std::make_unique<model::StemSource> (*project.readers[(size_t)index + 1]);
    stem->bind (project.stemNode (index));
    return stem;
}
} // namespace

TEST (PlaybackSources, StrengthChangesOutsideTheRangeFallBackToTheDefault)
{
    TestProject project ({StemSettings{true, 1.0, 60.0, false}});
    auto stem = boundStem (project, 0);

    // Binding takes the stored value as it is.
    EXPECT_DOUBLE_EQ (stem->getStrengthFactor(), 60.0);

    // Values from 0.2 to 50 are kept, with both ends included, and an integer counts as a number.
    // Anything else, NaN and text among them, gives 4.
    const struct
    {
        juce::var written;
        double expected;
    } cases[] = {
        {0.2, 0.2},   {50.0, 50.0}, {12.5, 12.5},
        {60.0, 4.0},  {0.1, 4.0},   {std::numeric_limits<double>::quiet_NaN(), 4.0},
        {"ten", 4.0}, {7, 7.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.written.toString());
        // Starting each case from 30 makes the following write a real change, as a tree does not
        // report a property set to the value it already has. It also tells a fallback to 4 apart
        // from a strength left as it was.
        project.stemNode (0).setProperty (ids::strength, 30.0, nullptr);
        project.stemNode (0).setProperty (ids::strength, c.written, nullptr);
        EXPECT_DOUBLE_EQ (stem->getStrengthFactor(), c.expected);
    }

    // The setter applies the same range as a change in the tree.
    stem->setStrength (0.05);
    EXPECT_DOUBLE_EQ (stem->getStrengthFactor(), 4.0);
    stem->setStrength (49.0);
    EXPECT_DOUBLE_EQ (stem->getStrengthFactor(), 49.0);
}

TEST (PlaybackSources, BypassGivesStrengthOneUntilTurnedOff)
{
    TestProject project ({StemSettings{true, 1.0, 8.0, true}});
    auto stem = boundStem (project, 0);
    EXPECT_DOUBLE_EQ (stem->getStrengthFactor(), 1.0);

    // The new strength is remembered under bypass although it has no effect yet; turning bypass
    // off brings out 12, not the 8 from binding.
    project.stemNode (0).setProperty (ids::strength, 12.0, nullptr);
    EXPECT_DOUBLE_EQ (stem->getStrengthFactor(), 1.0);

    project.stemNode (0).setProperty (ids::bypass, false, nullptr);
    EXPECT_DOUBLE_EQ (stem->getStrengthFactor(), 12.0);
}

TEST (PlaybackSources, GainRampStartsFromThePreviousGainAndIsUsedUpOnce)
{
    TestProject project ({StemSettings{true, 1.0}});
    auto stem = boundStem (project, 0);

    // A fresh stem fades in from silence.
    EXPECT_EQ (stem->takeGains(), std::make_pair (0.0f, 1.0f));
    // Taking the gains makes the end of the ramp the next start, so a second call without a change
    // gives a flat pair.
    EXPECT_EQ (stem->takeGains(), std::make_pair (1.0f, 1.0f));

    // Two changes between blocks ramp between the last two values.
    project.stemNode (0).setProperty (ids::gain, 0.5, nullptr);
    // The ramp starts at 0.5, the value before the last write, and not at the 1.0 that the
    // previous call handed out.
    project.stemNode (0).setProperty (ids::gain, 0.25, nullptr);
    EXPECT_EQ (stem->takeGains(), std::make_pair (0.5f, 0.25f));
    EXPECT_EQ (stem->takeGains(), std::make_pair (0.25f, 0.25f));

    project.stemNode (0).setProperty (ids::gain, 2.0, nullptr);
    // The clone carries the pending ramp along, and taking it from the clone leaves the stem's own
    // ramp in place.
    auto copy = stem->clone();
    EXPECT_EQ (copy->takeGains(), std::make_pair (0.25f, 2.0f));
    EXPECT_EQ (stem->takeGains(), std::make_pair (0.25f, 2.0f));

    stem->setGain (0.5f);
    EXPECT_EQ (stem->takeGains(), std::make_pair (2.0f, 0.5f));
}

TEST (PlaybackSources, EachSourceFollowsOnlyItsOwnNode)
{
    TestProject project ({StemSettings{false, 1.0}, StemSettings{false, 1.0}});
    auto first = boundStem (project, 0);
    auto second = boundStem (project, 1);
    model::OriginalSource original (*project.readers[0]);
    original.bind (project.originalNode);
    EXPECT_FALSE (original.isActivated());

    project.stemNode (1).setProperty (ids::activated, true, nullptr);
    project.stemNode (1).setProperty (ids::gain, 0.5, nullptr);
    project.stemNode (1).setProperty (ids::bypass, false, nullptr);

    EXPECT_FALSE (first->isActivated());
    EXPECT_EQ (first->takeGains(), std::make_pair (0.0f, 1.0f));
    // Bypass was turned off on the second node alone, so the first stem still gives 1 while the
    // second gives its stored strength of 4.
    EXPECT_DOUBLE_EQ (first->getStrengthFactor(), 1.0);
    EXPECT_TRUE (second->isActivated());
    EXPECT_DOUBLE_EQ (second->getStrengthFactor(), 4.0);

    project.originalNode.setProperty (ids::activated, true, nullptr);
    EXPECT_TRUE (original.isActivated());
    EXPECT_TRUE (original.clone()->isActivated());
    EXPECT_EQ (original.getNumChannels(), 2);
    EXPECT_DOUBLE_EQ (original.getSampleRate(), 44100.0);

    // A source that is gone no longer listens.
    second.reset();
    // This write comes after the source is destroyed; a listener left behind in the tree would be
    // called on freed memory.
    project.stemNode (1).setProperty (ids::gain, 0.75, nullptr);
}

TEST (PlaybackSources, BindingANodeWithoutItsValuesFails)
{
    TestProject project ({StemSettings{}});
    model::StemSource stem (*project.readers[1]);
    EXPECT_THROW (stem.bind (juce::ValueTree ("0_0_0_stem_track")), KovraValueTreeException);

    // Binding is stricter than a later change: text in place of a number throws here, whereas text
    // written to a bound stem's strength falls back to the default.
    project.stemNode (0).setProperty (ids::gain, "loud", nullptr);
    EXPECT_THROW (stem.bind (project.stemNode (0)), KovraValueTreeException);

    model::OriginalSource original (*project.readers[0]);
    EXPECT_THROW (original.bind (juce::ValueTree ("0_original_track")), KovraValueTreeException);
}

TEST (PlaybackSources, ReadsStraightThroughWithSilenceOutsideTheFile)
{
    TestProject project ({}, 1, 1.0);
    model::OriginalSource original (*project.readers[0]);
    juce::AudioBuffer<float> buffer (2, 64);

    // Starting 16 samples before the file gives 16 samples of silence and then the file's first
    // 48, which leaves the position at -16 + 64 = 48.
    original.setNextReadPosition (-16);
    original.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 64));
    EXPECT_EQ (original.getNextReadPosition(), 48);
    EXPECT_EQ (buffer.getSample (0, 15), 0.0f);
    EXPECT_EQ (audio_test::worstError (buffer, 0, 16, 48, 0), 0.0f);

    // A mono file fills both channels of the buffer.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));

    // Just 8 samples are left in the one-second file, so the other 56 must be cleared rather than
    // keep what the last read put there.
    original.setNextReadPosition (44100 - 8);
    original.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 64));
    EXPECT_NE (buffer.getSample (0, 7), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (8, 56), 0.0f);
    EXPECT_FALSE (original.isLooping());
}
