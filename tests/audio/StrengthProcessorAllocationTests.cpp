/*
 * Counts the allocations made inside StrengthProcessor::process and expects none once prepare has
 * run, since an allocation could hold up the audio thread. The second test shows that the counter
 * notices allocations at all.
 */
#include <gtest/gtest.h>

#include "audio/StrengthProcessor.h"
#include "support/AllocationCounter.h"

using test_support::AllocationCounter;

TEST (StrengthProcessorAllocation, ProcessAllocatesNothingAfterPrepare)
{
    for (const int hostBlock : {256, 512, 100})
    {
        SCOPED_TRACE (hostBlock);
        strength::StrengthProcessor processor;
        processor.prepare ({44100.0, 512, 2}, 4);

        // Two channels each for the original and four stems.
        juce::AudioBuffer<float> buffer (10, hostBlock);
        auto strengths = std::make_shared<std::vector<double>> (4, 4.0);

        std::size_t allocations = 0;
        for (int call = 0; call < 64; ++call)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < hostBlock; ++i)
                    buffer.setSample (c, i, std::sin (0.01f * float (call * hostBlock + i) * float (c + 1)));

            // Created after the buffer is filled, so only process is counted; the masks switch on
            // or off with each call.
            const AllocationCounter counter;
            processor.process (buffer, call % 2 == 0, strengths);
            allocations += counter.count();
        }

        EXPECT_EQ (allocations, 0u);
    }
}

TEST (StrengthProcessorAllocation, CounterSeesAllocations)
{
    const AllocationCounter counter;
    auto allocated = std::make_unique<std::vector<float>> (16);
    EXPECT_GE (counter.count(), 1u);
}
