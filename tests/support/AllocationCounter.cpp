/*
 * Replaces global operator new and delete with forms built on malloc and free, which feed a count
 * kept per thread. A counter object holds no state itself: creating one zeroes its thread's count
 * and turns counting on, destroying it turns counting off, so counters on one thread must not
 * overlap.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingAllocations = false;
thread_local std::size_t allocationCount = 0;

void* allocate (std::size_t size)
{
    // Counted before malloc runs, so a failed attempt counts too.
    if (countingAllocations)
        ++allocationCount;

    // malloc (0) may return null, which would look like exhaustion; one byte avoids that.
    if (auto* pointer = std::malloc (size == 0 ? 1 : size))
        return pointer;

    throw std::bad_alloc();
}
} // namespace

namespace test_support
{

AllocationCounter::AllocationCounter()
{
    allocationCount = 0;
    countingAllocations = true;
}

AllocationCounter::~AllocationCounter()
{
    countingAllocations = false;
}

std::size_t AllocationCounter::count() const
{
    return allocationCount;
}

} // namespace test_support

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
    // The shared path throws on failure, whereas this form must report it as null.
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
