#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace vesp
{

/** A fixed-length, zero-filled array aligned for vector instructions.

    The FFT library only takes its fastest code paths on arrays aligned like its
    own allocations, and the element-wise loops vectorise better on them too.
*/
template <typename T>
class AlignedArray
{
public:
    static_assert (std::is_trivially_copyable_v<T>, "elements are zero-filled with memset");

    static constexpr std::size_t alignment = 64;

    AlignedArray() = default;

    explicit AlignedArray (std::size_t size) : length (size)
    {
        if (size == 0)
            return;

        const auto bytes = (size * sizeof (T) + alignment - 1) / alignment * alignment;
        storage.reset (static_cast<T*> (std::aligned_alloc (alignment, bytes)));

        if (storage == nullptr)
            throw std::bad_alloc();

        std::memset (static_cast<void*> (storage.get()), 0, bytes);
    }

    T* data() noexcept { return storage.get(); }
    const T* data() const noexcept { return storage.get(); }
    std::size_t size() const noexcept { return length; }

    T& operator[] (std::size_t index) noexcept { return storage[index]; }
    const T& operator[] (std::size_t index) const noexcept { return storage[index]; }

private:
    struct Free
    {
        void operator() (T* pointer) const noexcept { std::free (pointer); }
    };

    std::unique_ptr<T[], Free> storage;
    std::size_t length = 0;
};

} // namespace vesp
