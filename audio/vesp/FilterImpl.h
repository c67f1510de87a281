#pragma once

#include "audio/vesp/AlignedArray.h"
#include "audio/vesp/Fft.h"

#include <juce_core/juce_core.h>
#include <vector>

namespace vesp
{

/** Windows, transform and overlap-add state of the spectral filter. */
class FilterImpl
{
public:
    FilterImpl() = default;

    /** Builds windows, window sum, transform and per-channel tails; status reports a failed transform. */
    void init (std::uint32_t fftSize, std::uint32_t overlap, std::uint8_t windowType,
               std::uint8_t channelCount, std::error_code& status);

    /** Transforms a frame already multiplied by getAnalysisWindow() into spectrum. */
    void analyze (const float* windowedFrame, std::complex<float>* spectrum);

    const float* getAnalysisWindow() const noexcept { return analysisWindow.data(); }

    /** Transforms spectrum back, overlap-adds it onto the channel's tail and gives hop finished samples.
        The spectrum is used up as working space. */
    void synthesize (std::uint8_t channel, std::complex<float>* spectrum, float* outputFrame);

    /** Forgets what earlier frames left to overlap-add, as at the start. */
    void clearTails() noexcept;

    std::uint32_t getFftSize() const noexcept { return fftSize; }
    std::uint32_t getHop() const noexcept { return fftSize - overlap; }

private:
    std::uint32_t fftSize = 0;
    std::uint32_t overlap = 0;
    AlignedArray<float> analysisWindow;
    // The synthesis window already divided by the window sum and by the FFT
    // length (the inverse transform leaves that scale out), so overlap-add
    // needs one multiply per sample instead of a division.
    AlignedArray<float> synthesisGain;
    std::shared_ptr<Fft> fft;
    std::vector<AlignedArray<float>> tails;
    AlignedArray<float> spareTail;
    AlignedArray<float> inverseBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterImpl)
};

} // namespace vesp
