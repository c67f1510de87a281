/*
 * Checks a fixed-size ring of floats, a group of such rings that move together, and the
 * multichannel block they exchange data with. A transfer either moves the full count or returns
 * false and changes nothing, and samples leave in the order they came in. Most tests use rising
 * values, so a lost, repeated or misplaced sample shows up in the comparison.
 */
#include <gtest/gtest.h>
#include <numeric>

#include "audio/MultichannelRingBuffer.h"
#include "audio/RingBuffer.h"

namespace
{

// Gives count values rising by one from first: ramp (3, 10) is 10, 11, 12.
std::vector<float> ramp (std::uint32_t count, float first)
{
    std::vector<float> values (count);
    std::iota (values.begin(), values.end(), first);
    return values;
}

} // namespace

TEST (RingBuffer, FullRingRefusesAndKeepsContents)
{
    RingBuffer ring (8);
    const auto in = ramp (8, 1.0f);
    ASSERT_TRUE (ring.push (in.data(), 8));

    const float extra = 99.0f;
    // All 8 places can be filled, with none kept free to tell a full ring from an empty one, so
    // the ninth sample is the first to be refused.
    EXPECT_FALSE (ring.push (&extra, 1));

    std::vector<float> out (8);
    ASSERT_TRUE (ring.pop (out.data(), 8));
    EXPECT_EQ (out, in);
    EXPECT_EQ (ring.getStoredCount(), 0u);
}

TEST (RingBuffer, WrapsAroundInPushOrder)
{
    RingBuffer ring (8);
    const auto first = ramp (6, 1.0f);
    const auto second = ramp (5, 10.0f);
    std::vector<float> out (7);

    ASSERT_TRUE (ring.push (first.data(), 6));
    ASSERT_TRUE (ring.pop (out.data(), 4));
    // Two samples, 5 and 6, are still stored, so five more make 7 of 8. In all 11 samples have
    // gone in, so some must reuse places freed by the pop.
    ASSERT_TRUE (ring.push (second.data(), 5));
    ASSERT_TRUE (ring.pop (out.data(), 7));

    EXPECT_EQ (out, (std::vector<float>{5, 6, 10, 11, 12, 13, 14}));
}

TEST (RingBuffer, RefusedPopAndEmptyTransfersChangeNothing)
{
    RingBuffer ring (8);
    const auto in = ramp (3, 1.0f);
    ASSERT_TRUE (ring.push (in.data(), 3));

    // The ring holds 3 samples and 4 are asked for; the -1 filling would reveal a partial copy
    // made before the refusal.
    std::vector<float> out (4, -1.0f);
    EXPECT_FALSE (ring.pop (out.data(), 4));
    EXPECT_EQ (out, std::vector<float> (4, -1.0f));

    // A transfer of nothing succeeds even with a null pointer.
    EXPECT_TRUE (ring.push (nullptr, 0));
    EXPECT_TRUE (ring.pop (nullptr, 0));
    EXPECT_EQ (ring.getStoredCount(), 3u);

    ASSERT_TRUE (ring.pop (out.data(), 3));
    EXPECT_EQ (std::vector<float> (out.begin(), out.begin() + 3), in);
}

TEST (RingBuffer, ClearEmptiesAndRestartsAtTheBeginning)
{
    RingBuffer ring (4);
    const auto in = ramp (3, 1.0f);
    ASSERT_TRUE (ring.push (in.data(), 3));
    ring.clear();

    float out[4]{};
    EXPECT_FALSE (ring.pop (out, 1));

    // After the clear the whole capacity is free again in one piece.
    const auto next = ramp (4, 20.0f);
    ASSERT_TRUE (ring.push (next.data(), 4));
    ASSERT_TRUE (ring.pop (out, 4));
    EXPECT_EQ (std::vector<float> (out, out + 4), next);
}

TEST (RingBuffer, CopyIsDeep)
{
    RingBuffer original (4);
    const auto in = ramp (2, 1.0f);
    ASSERT_TRUE (original.push (in.data(), 2));

    RingBuffer copy (original);
    float out[2]{};
    // Emptying the original first shows that the copy has its own count as well as its own
    // samples.
    ASSERT_TRUE (original.pop (out, 2));

    EXPECT_EQ (copy.getStoredCount(), 2u);
    ASSERT_TRUE (copy.pop (out, 2));
    EXPECT_EQ (std::vector<float> (out, out + 2), in);
}

TEST (MultichannelRingBuffer, MovesChannelsInStep)
{
    MultichannelRingBuffer rings (4, 2);
    vesp::MultichannelAudioBuffer in (3, 2);
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        in.getChannel (0)[i] = static_cast<float> (i);
        in.getChannel (1)[i] = static_cast<float> (10 + i);
    }

    ASSERT_TRUE (rings.push (in, 3));
    // One place is left in each ring, so two frames are refused, and the counts below show that no
    // channel took a part of them.
    EXPECT_FALSE (rings.push (in, 2));
    EXPECT_EQ (rings.getChannel (0).getStoredCount(), 3u);
    EXPECT_EQ (rings.getChannel (1).getStoredCount(), 3u);

    vesp::MultichannelAudioBuffer out (3, 2);
    ASSERT_TRUE (rings.pop (out, 3));
    EXPECT_EQ (out.getChannel (1)[2], 12.0f);
    EXPECT_FALSE (rings.pop (out, 1));

    rings.clear();
    EXPECT_EQ (rings.getChannel (1).getStoredCount(), 0u);
}

TEST (MultichannelRingBuffer, RefusesBlocksTooSmallForTheTransfer)
{
    MultichannelRingBuffer rings (8, 2);
    vesp::MultichannelAudioBuffer oneChannel (4, 1);
    vesp::MultichannelAudioBuffer shortBlock (2, 2);

    // The rings have room for 8 frames, so these refusals come from the blocks: the first lacks a
    // channel, the second has 2 frames where 4 are asked for.
    EXPECT_FALSE (rings.push (oneChannel, 4));
    EXPECT_FALSE (rings.push (shortBlock, 4));
    EXPECT_EQ (rings.getChannel (0).getStoredCount(), 0u);
}

TEST (MultichannelRingBuffer, WithoutChannelsEveryTransferSucceeds)
{
    MultichannelRingBuffer rings (4, 0);
    vesp::MultichannelAudioBuffer empty (0, 0);

    // With no channels there is nothing to copy, so 3 frames succeed although the block has none.
    EXPECT_TRUE (rings.push (empty, 3));
    EXPECT_TRUE (rings.pop (empty, 3));
    EXPECT_EQ (empty.getFrameCount(), 0u);
    // A block without channels reports no frames, even when 16 were asked for.
    EXPECT_EQ (vesp::MultichannelAudioBuffer (16, 0).getFrameCount(), 0u);
}

TEST (MultichannelAudioBuffer, StartsSilentWithItsShape)
{
    // Frames come first and channels second, the same order as capacity and channels in the ring
    // group.
    vesp::MultichannelAudioBuffer block (5, 3);
    EXPECT_EQ (block.getChannelCount(), 3);
    EXPECT_EQ (block.getFrameCount(), 5u);

    for (std::uint8_t c = 0; c < 3; ++c)
        for (std::uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ (block.getChannel (c)[i], 0.0f);
}
