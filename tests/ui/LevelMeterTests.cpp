/*
 * Drives a level meter and its source with a clock that the tests move by hand. Blocks are
 * measured into the source with a time stamp, refresh turns the source's values into the meter's
 * display, and the tests read that display or a snapshot of the drawn meter. Hold and decay depend
 * on the time between refreshes, so the clock has to be set before a block is measured or the
 * meter refreshed.
 */
#include "support/AllocationCounter.h"
#include "support/ComponentProbe.h"
#include "ui/LevelMeter.h"
#include "ui/LevelMeterLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using FFAU::LevelMeter;

// With a constant signal RMS and peak are equal, so one expected value serves for both.
juce::AudioBuffer<float> constantBlock (float left, float right, int samples = 256)
{
    juce::AudioBuffer<float> block (2, samples);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), left, samples);
    juce::FloatVectorOperations::fill (block.getWritePointer (1), right, samples);
    return block;
}

// Only for gains above zero: the logarithm of 0 is minus infinity, while LevelMeter::toDecibels
// stops at its floor.
float decibels (float gain)
{
    return 20.0f * std::log10 (gain);
}

/** A meter on a source, both timed by a clock the test moves. */
class LevelMeterTest : public ::testing::Test
{
protected:
    LevelMeterTest()
    {
        // The lambda reads the member at every call, so setting now is enough to move the meter's
        // time.
        meter.setClock ([this] { return now; });
        meter.setMeterFlags (LevelMeter::Horizontal | LevelMeter::SingleChannel | LevelMeter::Minimal);
        meter.setSize (145, 10);
        meter.setMeterSource (&source);
    }

    /** Enough blocks at the current time to fill the RMS window. */
    void feed (float left, float right)
    {
        const auto block = constantBlock (left, right);

        // A shorter feed would leave older blocks in the average, and a feed of silence would then
        // not bring it to zero.
        for (int i = 0; i < FFAU::LevelMeterSource::rmsWindowBlocks; ++i)
            source.measureBlockAt (block, now);
    }

    // The time has to be set first, because refresh asks the clock for it.
    void refreshAt (juce::uint32 time)
    {
        now = time;
        meter.refresh();
    }

    // Shows the state of the last refresh; a newly measured block does not appear here by itself.
    const LevelMeter::Bar& bar (int index = 0) const { return meter.getDisplay().bars[(size_t)index]; }

    juce::uint32 now = 1000;
    // Declared before the meter, so it is destroyed after the meter that points to it.
    FFAU::LevelMeterSource source;
    LevelMeter meter;
};
} // namespace

TEST_F (LevelMeterTest, ShowsTheRmsAndHeldPeakOfTheLoudestChannelOrOneBarPerChannel)
{
    // 0.5 is about -6 dB and 0.25 about -12 dB; the single bar has to show the louder one.
    feed (0.5f, 0.25f);
    refreshAt (1000);

    ASSERT_EQ (meter.getDisplay().numBars, 1);
    EXPECT_NEAR (bar().rmsDecibels, decibels (0.5f), 1e-3f);
    EXPECT_NEAR (bar().peakDecibels, decibels (0.5f), 1e-3f);
    EXPECT_FALSE (meter.getDisplay().clipped);

    meter.setMeterFlags (LevelMeter::Horizontal);
    // Refreshing at the same time lets no decay happen, so the second bar can be compared with the
    // exact level.
    refreshAt (1000);
    ASSERT_EQ (meter.getDisplay().numBars, 2);
    EXPECT_NEAR (bar (1).rmsDecibels, decibels (0.25f), 1e-3f);

    // Silence and anything quieter than the floor read as the floor.
    EXPECT_EQ (LevelMeter::toDecibels (0.0f), LevelMeter::minDecibels);
    EXPECT_EQ (LevelMeter::toDecibels (1.0e-6f), LevelMeter::minDecibels);
    EXPECT_EQ (LevelMeter::proportionOf (LevelMeter::minDecibels), 0.0f);
    // Levels over full scale are limited to the whole bar.
    EXPECT_EQ (LevelMeter::proportionOf (6.0f), 1.0f);
}

TEST_F (LevelMeterTest, PeakIsHeldThenBothLevelsFallAtTheDecayRate)
{
    source.setMaxHoldMS (500);
    feed (0.5f, 0.0f);
    refreshAt (1000);
    const auto loud = decibels (0.5f);
    const auto perSecond = LevelMeter::decayDecibelsPerSecond;

    // feed stamps its blocks with now, so the clock moves before the silence is measured, not only
    // at the refresh.
    now = 1100;
    feed (0.0f, 0.0f);
    refreshAt (1100);
    EXPECT_NEAR (bar().rmsDecibels, loud - 0.1f * perSecond, 1e-3f) << "the level falls, it does not drop";
    EXPECT_NEAR (bar().peakDecibels, loud, 1e-3f) << "the peak is held";

    // The peak of 1000 is held until 1500. At 1600 it falls for the whole 0.5 s since the refresh
    // at 1100, not just for the 0.1 s since the hold ended. The RMS level has been falling since
    // 1000, so 0.6 s.
    now = 1600;
    feed (0.0f, 0.0f);
    refreshAt (1600);
    EXPECT_NEAR (bar().peakDecibels, loud - 0.5f * perSecond, 1e-3f) << "the hold is over: the peak falls";
    EXPECT_NEAR (bar().rmsDecibels, loud - 0.6f * perSecond, 1e-3f);

    // After 8.4 s without a new block both levels have to stop exactly at the floor.
    refreshAt (10000);
    EXPECT_EQ (bar().rmsDecibels, LevelMeter::minDecibels);
    EXPECT_EQ (bar().peakDecibels, LevelMeter::minDecibels);

    // A louder signal shows at once.
    feed (1.0f, 0.0f);
    refreshAt (10010);
    EXPECT_NEAR (bar().rmsDecibels, 0.0f, 1e-3f);
}

TEST_F (LevelMeterTest, ClipShowsForItsHoldTimeAfterTheLastClippedBlock)
{
    auto block = constantBlock (0.1f, 0.1f);
    // One sample at negative full scale in one channel is enough: the sign does not matter, and
    // the single indicator covers both channels.
    block.setSample (1, 7, -1.0f);
    source.measureBlockAt (block, now);
    refreshAt (1000);

    EXPECT_TRUE (meter.getDisplay().clipped);
    EXPECT_FALSE (source.getClipFlag (1)) << "the meter took the indication over";

    // The indication lasts up to, but not including, clipHoldMs after the block: it is still on
    // one millisecond earlier and off at the exact time.
    refreshAt (1000 + LevelMeter::clipHoldMs - 1);
    EXPECT_TRUE (meter.getDisplay().clipped);
    refreshAt (1000 + LevelMeter::clipHoldMs);
    EXPECT_FALSE (meter.getDisplay().clipped);

    source.measureBlockAt (block, now);
    refreshAt (now + 10);
    EXPECT_TRUE (meter.getDisplay().clipped);
}

TEST_F (LevelMeterTest, MeasuringAndRefreshingAllocateNothing)
{
    const auto block = constantBlock (0.3f, 0.9f, 512);
    // Refreshes once before counting starts, so that whatever the first refresh sets up is left
    // out.
    refreshAt (now);
    std::size_t allocations = 0;

    for (int i = 0; i < 100; ++i)
    {
        {
            // This counter lives only in the inner block, so measuring and refreshing are counted
            // separately and nothing is counted twice.
            const test_support::AllocationCounter counter;
            source.measureBlockAt (block, now + (juce::uint32)i);
            allocations += counter.count();
        }

        const test_support::AllocationCounter counter;
        refreshAt (now + 33);
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0u);
}

TEST_F (LevelMeterTest, ASourceDeletedFirstLeavesTheMeterSilent)
{
    auto owned = std::make_unique<FFAU::LevelMeterSource>();
    meter.setMeterSource (owned.get());
    owned->measureBlockAt (constantBlock (1.0f, 1.0f), now);
    refreshAt (now);
    EXPECT_TRUE (meter.getDisplay().clipped);

    // The meter is not told of this by the test. On the next refresh everything drops at once,
    // without decay or clip hold, although only 10 ms have passed.
    owned.reset();
    refreshAt (now + 10);
    EXPECT_EQ (meter.getMeterSource(), nullptr);
    EXPECT_EQ (bar().peakDecibels, LevelMeter::minDecibels);
    EXPECT_EQ (meter.getDisplay().numBars, 1);
    EXPECT_FALSE (meter.getDisplay().clipped);
}

TEST_F (LevelMeterTest, LookAndFeelDrawsTheLevelInTheGradientAndTheClipBackground)
{
    FFAU::LevelMeterLookAndFeel lookAndFeel;
    const std::pair<int, juce::uint32> colours[] = {
        {LevelMeter::backgroundColourId, 0xff22252d}, {LevelMeter::barBackgroundColourId, 0xff22252d},
        {LevelMeter::levelLowColourId, 0xff3db468},   {LevelMeter::levelMidColourId, 0xfffbae42},
        {LevelMeter::levelTopColourId, 0xfff57a5b},   {LevelMeter::backgroundClipColourId, 0xffff0000},
        {LevelMeter::barOutlineColourId, 0xff3c4050}, {LevelMeter::tickMarkColourId, 0xff808080},
    };

    for (const auto& [id, argb] : colours)
        lookAndFeel.setColour (id, juce::Colour (argb));

    meter.setLookAndFeel (&lookAndFeel);
    feed (0.1f, 0.1f); // -20 dB: two thirds of the bar
    refreshAt (now);

    auto image = test_support::snapshotOf (meter);
    EXPECT_TRUE (test_support::hasColour (image, 0, 0, juce::Colour (0xff22252d)));
    // Two thirds of 145 pixels are about 97, so x = 5 lies in the lit part and x = 120 beyond it.
    EXPECT_TRUE (test_support::hasColour (image, 5, 5, juce::Colour (0xff3db468), 12))
        << "low end of the gradient";
    EXPECT_TRUE (test_support::hasColour (image, 120, 5, juce::Colour (0xff22252d))) << "above the level";

    // 1.0 is full scale, so the same feed fills the bar and sets the clip indication that changes
    // the background.
    feed (1.0f, 1.0f);
    refreshAt (now + 10);
    image = test_support::snapshotOf (meter);
    EXPECT_TRUE (test_support::hasColour (image, 0, 0, juce::Colour (0xffff0000))) << "clipped";
    EXPECT_TRUE (test_support::hasColour (image, 139, 5, juce::Colour (0xfff57a5b), 16))
        << "top end at full scale";

    // The look-and-feel is local to this test and is destroyed before the fixture's meter, which
    // must not keep a pointer to it.
    meter.setLookAndFeel (nullptr);
}
