/*
 * Feeds blocks of constant level to a level meter and reads back its peak, RMS, clip and
 * overall-maximum values. Constant signals make the expected figures easy to work out, since peak
 * and RMS then both equal the level's magnitude. The last test covers displays that hold a weak
 * reference to a meter.
 */
#include <gtest/gtest.h>

#include "audio/LevelMeterSource.h"

namespace
{
juce::AudioBuffer<float> constantBlock (float left, float right, int samples = 256)
{
    juce::AudioBuffer<float> block (2, samples);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), left, samples);
    juce::FloatVectorOperations::fill (block.getWritePointer (1), right, samples);
    return block;
}
} // namespace

TEST (LevelMeterSource, MeasuresPeakRmsAndClipPerChannel)
{
    FFAU::LevelMeterSource meter;
    EXPECT_EQ (meter.getNumChannels(), 0);

    auto block = constantBlock (0.5f, -1.0f);
    // One negative sample raises the peak from 0.5 to 0.8, so peaks go by magnitude, and it stays
    // below the clipping level.
    block.setSample (0, 10, -0.8f);
    meter.measureBlock (block);

    EXPECT_EQ (meter.getNumChannels(), 2);
    EXPECT_FLOAT_EQ (meter.getMaxLevel (0), 0.8f);
    EXPECT_FLOAT_EQ (meter.getMaxLevel (1), 1.0f);
    EXPECT_FALSE (meter.getClipFlag (0));
    EXPECT_TRUE (meter.getClipFlag (1));

    // The RMS level averages the last eight blocks: one loud block among silent ones.
    const auto rmsOfOneBlock = meter.getRMSLevel (1);
    // The block's mean square is 1 and the other seven count as 0, which gives sqrt (1 / 8), about
    // 0.354.
    EXPECT_NEAR (rmsOfOneBlock, std::sqrt (1.0f / FFAU::LevelMeterSource::rmsWindowBlocks), 1e-5f);

    // A full window of new blocks pushes out the first one, whose -0.8 sample would lift channel 0
    // slightly above 0.5.
    for (int i = 0; i < FFAU::LevelMeterSource::rmsWindowBlocks; ++i)
        meter.measureBlock (constantBlock (0.5f, -1.0f));

    EXPECT_NEAR (meter.getRMSLevel (0), 0.5f, 1e-5f);
    EXPECT_NEAR (meter.getRMSLevel (1), 1.0f, 1e-5f);

    meter.clearClipFlag (1);
    EXPECT_FALSE (meter.getClipFlag (1));

    // Out-of-range channels read as silence.
    EXPECT_EQ (meter.getMaxLevel (-1), 0.0f);
    EXPECT_EQ (meter.getRMSLevel (FFAU::LevelMeterSource::maxChannels), 0.0f);
}

TEST (LevelMeterSource, HoldsThePeakForTheHoldTimeThenFollowsTheSignal)
{
    FFAU::LevelMeterSource meter;
    meter.setMaxHoldMS (40);

    meter.measureBlock (constantBlock (0.9f, 0.0f));
    meter.measureBlock (constantBlock (0.1f, 0.0f));
    EXPECT_FLOAT_EQ (meter.getMaxLevel (0), 0.9f);

    // 60 ms outlasts the 40 ms hold, but the peak falls only when the next block is measured.
    juce::Thread::sleep (60);
    meter.measureBlock (constantBlock (0.1f, 0.0f));
    EXPECT_FLOAT_EQ (meter.getMaxLevel (0), 0.1f);
    // The overall maximum ignores the hold time and stays until it is cleared.
    EXPECT_FLOAT_EQ (meter.getMaxOverallLevel (0), 0.9f);

    meter.clearMaxOverallLevels();
    EXPECT_EQ (meter.getMaxOverallLevel (0), 0.0f);
}

TEST (LevelMeterSource, DisplaysLoseADeletedSource)
{
    auto meter = std::make_unique<FFAU::LevelMeterSource>();
    juce::WeakReference<FFAU::LevelMeterSource> display (meter.get());
    EXPECT_NE (display.get(), nullptr);
    meter.reset();
    EXPECT_EQ (display.get(), nullptr);
}
