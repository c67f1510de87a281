/*
 * Copies samples through a fixed vector, splitting a transfer in two where it crosses the end.
 * Fullness is judged by the stored count, because both positions can mark the same place when the
 * ring is full or empty.
 */
#include "audio/RingBuffer.h"

#include <algorithm>

RingBuffer::RingBuffer (std::uint32_t capacity) : storage (capacity, 0.0f) {}

bool RingBuffer::push (const float* source, std::uint32_t count)
{
    const auto capacity = getCapacity();

    // Written as a subtraction because storedCount + count could overflow; storedCount never
    // exceeds the capacity.
    if (count > capacity - storedCount)
        return false;

    if (count == 0)
        return true;

    // A position equal to the capacity stands for the start of the storage.
    const auto start = writePosition == capacity ? 0u : writePosition;
    // With capacity 8, start 6 and count 5, two samples go to the end and three to the beginning,
    // leaving writePosition at 3.
    const auto firstPart = std::min (count, capacity - start);

    std::copy_n (source, firstPart, storage.data() + start);
    std::copy_n (source + firstPart, count - firstPart, storage.data());

    writePosition = count - firstPart > 0 ? count - firstPart : start + firstPart;
    storedCount += count;
    return true;
}

bool RingBuffer::pop (float* destination, std::uint32_t count)
{
    const auto capacity = getCapacity();

    if (count > storedCount)
        return false;

    if (count == 0)
        return true;

    const auto start = readPosition == capacity ? 0u : readPosition;
    const auto firstPart = std::min (count, capacity - start);

    std::copy_n (storage.data() + start, firstPart, destination);
    std::copy_n (storage.data(), count - firstPart, destination + firstPart);

    readPosition = count - firstPart > 0 ? count - firstPart : start + firstPart;
    storedCount -= count;
    return true;
}

void RingBuffer::clear() noexcept
{
    writePosition = 0;
    readPosition = 0;
    storedCount = 0;
}
