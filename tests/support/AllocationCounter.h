#pragma once

#include <cstddef>

namespace test_support
{

/** Counts the allocations made through operator new on this thread while it lives.

    The test executable replaces the global allocation functions once (see the
    source file); they count only on a thread that asked for it and otherwise
    behave like the standard forms, on malloc and free as the sanitizers expect.
*/
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    std::size_t count() const;
};

} // namespace test_support
