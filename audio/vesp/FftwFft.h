#pragma once

#include "audio/vesp/AlignedArray.h"
#include "audio/vesp/Fft.h"
#include "audio/vesp/FftwPlanner.h"

#include <juce_core/juce_core.h>

namespace vesp
{

/** The real DFT computed by FFTW (single precision).

    Plans come from the process's FftwPlanner, made once per length and
    shared: FFTW's planner is not thread-safe, but executing a plan on new
    arrays is, so set-up takes a lock and the transforms never do. Each
    transform uses the length's current plans: measured ones replace the
    estimated ones while the object is in use.
*/
class FftwFft : public Fft
{
public:
    FftwFft() = default;
    ~FftwFft() override = default;

    /** Sets the object up for length size; status is 0 on success, an error otherwise. */
    void init (std::uint32_t size, std::error_code& status);

    std::uint32_t getSize() const noexcept { return size; }

    int forward (const float* input, std::complex<float>* output) override;
    int inverse (const std::complex<float>* input, float* output) override;
    int inverseUnscaled (std::complex<float>* bins, float* output) override;

private:
    /** Runs the inverse plan on bins FFTW may overwrite. */
    int transformBack (std::complex<float>* alignedBins, float* output);

    std::uint32_t size = 0;
    const FftwPlanner::Plans* plans = nullptr;
    AlignedArray<float> signalScratch;
    AlignedArray<std::complex<float>> spectrumScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FftwFft)
};

} // namespace vesp
