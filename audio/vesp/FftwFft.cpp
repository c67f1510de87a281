/*
 * Runs real transforms of one length with FFTW plans obtained from FftwPlanner, working directly
 * on the caller's arrays where their alignment allows and through two scratch arrays otherwise.
 * Until init succeeds, the transforms return an error code and leave the output untouched. Both
 * inverse calls end in transformBack. The scratch arrays are shared by the calls, so one object
 * must not transform on two threads at once.
 */
#include "audio/vesp/FftwFft.h"

#include <algorithm>
#include <limits>

namespace vesp
{

namespace
{

// FFTW's execute calls on new arrays require the alignment the plan was made for; an offset of 0
// means fully SIMD-aligned.
bool isAligned (const void* pointer)
{
    return fftwf_alignment_of (static_cast<float*> (const_cast<void*> (pointer))) == 0;
}

} // namespace

void FftwFft::init (std::uint32_t newSize, std::error_code& status)
{
    // Cleared first, so a failed init cannot leave plans of the old length in use.
    plans = nullptr;
    size = newSize;
    signalScratch = {};
    spectrumScratch = {};

    // Lengths beyond int are not plannable; 0 and 1 have no useful spectrum.
    if (newSize < 2 || newSize > static_cast<std::uint32_t> (std::numeric_limits<int>::max()))
    {
        status = std::make_error_code (std::errc::invalid_argument);
        return;
    }

    plans = FftwPlanner::getInstance().find (newSize);

    if (plans == nullptr)
    {
        status = std::make_error_code (std::errc::not_supported);
        return;
    }

    signalScratch = AlignedArray<float> (newSize);
    // A length of 2048 gives 1025 bins, DC and Nyquist included.
    spectrumScratch = AlignedArray<std::complex<float>> (newSize / 2 + 1);
    status.clear();
}

int FftwFft::forward (const float* input, std::complex<float>* output)
{
    if (plans == nullptr)
        return static_cast<int> (std::errc::invalid_argument);

    const auto bins = spectrumScratch.size();

    // An out-of-place real-to-complex transform leaves its input alone.
    auto* source = const_cast<float*> (input);

    if (! isAligned (input))
        source = std::copy_n (input, size, signalScratch.data()) - size;

    if (isAligned (output))
    {
        fftwf_execute_dft_r2c (plans->current().forward, source, reinterpret_cast<fftwf_complex*> (output));
    }
    else
    {
        fftwf_execute_dft_r2c (plans->current().forward, source,
                               reinterpret_cast<fftwf_complex*> (spectrumScratch.data()));
        std::copy_n (spectrumScratch.data(), bins, output);
    }

    return 0;
}

int FftwFft::inverse (const std::complex<float>* input, float* output)
{
    if (plans == nullptr)
        return static_cast<int> (std::errc::invalid_argument);

    // The complex-to-real transform overwrites its input, so it always works on
    // a copy; the 1/N scale is applied while copying, which costs nothing extra.
    const auto bins = spectrumScratch.size();
    const auto scale = 1.0f / static_cast<float> (size);
    auto* scratch = spectrumScratch.data();

    for (std::size_t k = 0; k < bins; ++k)
        scratch[k] = input[k] * scale;

    return transformBack (scratch, output);
}

int FftwFft::inverseUnscaled (std::complex<float>* bins, float* output)
{
    if (plans == nullptr)
        return static_cast<int> (std::errc::invalid_argument);

    // Aligned bins are overwritten in place; unaligned ones go through the scratch array.
    if (isAligned (bins))
        return transformBack (bins, output);

    std::copy_n (bins, spectrumScratch.size(), spectrumScratch.data());
    return transformBack (spectrumScratch.data(), output);
}

int FftwFft::transformBack (std::complex<float>* alignedBins, float* output)
{
    // An unaligned output is filled from signalScratch, which is free here because only forward
    // uses it as input.
    auto* target = isAligned (output) ? output : signalScratch.data();
    fftwf_execute_dft_c2r (plans->current().inverse, reinterpret_cast<fftwf_complex*> (alignedBins), target);

    if (target != output)
        std::copy_n (target, size, output);

    return 0;
}

} // namespace vesp
