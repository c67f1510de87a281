#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

#include "audio/StrengthProcessor.h"

// Every test links into one executable, so these replacements serve all of
// them: they only count on a thread that asked for it and otherwise behave
// like the standard forms (malloc and free, as the sanitizers expect).
namespace
{

thread_local bool countingAllocations = false;
thread_local std::size_t allocationCount = 0;

void* allocate (std::size_t size)
{
    if (countingAllocations)
        ++allocationCount;

    if (auto* pointer = std::malloc (size == 0 ? 1 : size))
        return pointer;

    throw std::bad_alloc();
}

/** Counts the allocations made on this thread while it lives. */
struct AllocationCounter
{
    AllocationCounter()
    {
        allocationCount = 0;
        countingAllocations = true;
    }

    ~AllocationCounter() { countingAllocations = false; }

    std::size_t count() const { return allocationCount; }
};

} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

void operator delete (void* pointer) noexcept
{
    std::free (pointer);
}
void operator delete[] (void* pointer) noexcept
{
    std::free (pointer);
}
void operator delete (void* pointer, std::size_t) noexcept
{
    std::free (pointer);
}
void operator delete[] (void* pointer, std::size_t) noexcept
{
    std::free (pointer);
}
void operator delete (void* pointer, const std::nothrow_t&) noexcept
{
    std::free (pointer);
}
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept
{
    std::free (pointer);
}

TEST (StrengthProcessorAllocation, ProcessAllocatesNothingAfterPrepare)
{
    for (const int hostBlock : {256, 512, 100})
    {
        SCOPED_TRACE (hostBlock);
        strength::StrengthProcessor processor;
        processor.prepare ({44100.0, 512, 2}, 4);

        juce::AudioBuffer<float> buffer (10, hostBlock);
        auto strengths = std::make_shared<std::vector<double>> (4, 4.0);

        std::size_t allocations = 0;
        for (int call = 0; call < 64; ++call)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < hostBlock; ++i)
                    buffer.setSample (c, i, std::sin (0.01f * float (call * hostBlock + i) * float (c + 1)));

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
