#include "audio/vesp/FilterImpl.h"

#include "audio/vesp/Window.h"

#include <algorithm>
#include <cmath>

namespace vesp
{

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
    for (std::uint32_t j = 0; j < size; ++j)
        synthesisGain[j] = windowSum[j] != 0.0f ? synthesis[j] / windowSum[j] : 0.0f;

    fft = createFft (size, status);

    if (status)
        return;

    tails.clear();
    for (std::uint8_t c = 0; c < channelCount; ++c)
        tails.emplace_back (overlap);

    inverseBuffer = AlignedArray<float> (size);
}

void FilterImpl::analyze (float* frame, std::complex<float>* spectrum)
{
    const auto* window = analysisWindow.data();

    for (std::uint32_t j = 0; j < fftSize; ++j)
        frame[j] *= window[j];

    fft->forward (frame, spectrum);
}

void FilterImpl::synthesize (std::uint8_t channel, const std::complex<float>* spectrum, float* outputFrame)
{
    auto* inverse = inverseBuffer.data();
    fft->inverse (spectrum, inverse);

    const auto* gain = synthesisGain.data();
    auto* tail = tails[channel].data();
    const auto hop = getHop();

    // Positions below the hop are complete once this frame is added: every
    // frame that covers them has now been through here.
    const auto tailInOutput = std::min (hop, overlap);
    for (std::uint32_t j = 0; j < tailInOutput; ++j)
        outputFrame[j] = tail[j] + gain[j] * inverse[j];
    for (auto j = tailInOutput; j < hop; ++j)
        outputFrame[j] = gain[j] * inverse[j];

    // The rest becomes the tail, moved down by one hop.
    const auto carried = overlap > hop ? overlap - hop : 0u;
    for (std::uint32_t j = 0; j < carried; ++j)
        tail[j] = tail[j + hop] + gain[j + hop] * inverse[j + hop];
    for (auto j = carried; j < overlap; ++j)
        tail[j] = gain[j + hop] * inverse[j + hop];
}

} // namespace vesp
