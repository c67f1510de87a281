#include "audio/vesp/FilterImpl.h"

#include "audio/vesp/VectorLoop.h"
#include "audio/vesp/Window.h"

#include <algorithm>
#include <cmath>

namespace vesp
{

namespace
{

KOVRA_VECTOR_LOOP void multiply (float* __restrict out, const float* __restrict a, const float* __restrict b,
                                 std::size_t count) noexcept
{
    for (std::size_t j = 0; j < count; ++j)
        out[j] = a[j] * b[j];
}

KOVRA_VECTOR_LOOP void multiplyAdd (float* __restrict out, const float* __restrict add,
                                    const float* __restrict a, const float* __restrict b,
                                    std::size_t count) noexcept
{
    for (std::size_t j = 0; j < count; ++j)
        out[j] = add[j] + a[j] * b[j];
}

} // namespace

void FilterImpl::init (std::uint32_t size, std::uint32_t newOverlap, std::uint8_t windowType,
                       std::uint8_t channelCount, std::error_code& status)
{
    fftSize = size;
    overlap = newOverlap;

    const auto analysis = makeWindow (windowType, size);
    const auto synthesis = makeWindow (windowType, size);
    const auto windowSum = computeWindowSum (windowType, windowType, size, size - newOverlap);

    analysisWindow = AlignedArray<float> (size);
    std::copy (analysis.begin(), analysis.end(), analysisWindow.data());

    // A position no frame weights at all carries nothing to restore.
    synthesisGain = AlignedArray<float> (size);
    const auto scale = 1.0f / static_cast<float> (size);
    for (std::uint32_t j = 0; j < size; ++j)
        synthesisGain[j] = windowSum[j] != 0.0f ? synthesis[j] / windowSum[j] * scale : 0.0f;

    fft = createFft (size, status);

    if (status)
        return;

    tails.clear();
    for (std::uint8_t c = 0; c < channelCount; ++c)
        tails.emplace_back (overlap);

    spareTail = AlignedArray<float> (overlap);
    inverseBuffer = AlignedArray<float> (size);
}

void FilterImpl::clearTails() noexcept
{
    for (auto& tail : tails)
        std::fill_n (tail.data(), tail.size(), 0.0f);
}

void FilterImpl::analyze (const float* windowedFrame, std::complex<float>* spectrum)
{
    fft->forward (windowedFrame, spectrum);
}

void FilterImpl::synthesize (std::uint8_t channel, std::complex<float>* spectrum, float* outputFrame)
{
    auto* inverse = inverseBuffer.data();
    fft->inverseUnscaled (spectrum, inverse);

    const auto* gain = synthesisGain.data();
    const auto* tail = tails[channel].data();
    auto* nextTail = spareTail.data();
    const auto hop = getHop();

    // Positions below the hop are complete once this frame is added: every
    // frame that covers them has now been through here.
    const auto tailInOutput = std::min (hop, overlap);
    multiplyAdd (outputFrame, tail, gain, inverse, tailInOutput);
    multiply (outputFrame + tailInOutput, gain + tailInOutput, inverse + tailInOutput, hop - tailInOutput);

    // The rest, moved down by one hop, becomes the tail. It is built in the
    // spare array and swapped in, so no loop reads what it writes.
    const auto carried = overlap > hop ? overlap - hop : 0u;
    multiplyAdd (nextTail, tail + hop, gain + hop, inverse + hop, carried);
    multiply (nextTail + carried, gain + hop + carried, inverse + hop + carried, overlap - carried);

    std::swap (tails[channel], spareTail);
}

} // namespace vesp
