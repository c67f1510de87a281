#pragma once

#include <cstdint>
#include <vector>

/** A single-channel float ring of fixed capacity with all-or-nothing transfers.

    A push that does not fit, or a pop of more than is stored, is refused and
    changes nothing, so the owner can size the ring once and use it on the
    audio thread without allocating.
*/
class RingBuffer
{
public:
    explicit RingBuffer (std::uint32_t capacity);
    virtual ~RingBuffer() = default;

    RingBuffer (const RingBuffer&) = default;
    RingBuffer& operator= (const RingBuffer&) = default;
    RingBuffer (RingBuffer&&) noexcept = default;
    RingBuffer& operator= (RingBuffer&&) noexcept = default;

    /** Copies count samples in; false (and nothing copied) when they do not all fit. */
    bool push (const float* source, std::uint32_t count);

    /** Copies the oldest count samples out; false (and nothing moved) when fewer are stored. */
    bool pop (float* destination, std::uint32_t count);

    /** Forgets everything stored; the next push starts at the beginning of the storage. */
    void clear() noexcept;

    std::uint32_t getCapacity() const noexcept { return static_cast<std::uint32_t> (storage.size()); }
    std::uint32_t getStoredCount() const noexcept { return storedCount; }

private:
    std::uint32_t writePosition = 0;
    std::uint32_t readPosition = 0;
    std::uint32_t storedCount = 0;
    std::vector<float> storage;
};
