#include "audio/vesp/FftwFft.h"

#include <algorithm>
#include <fftw3.h>
#include <limits>
#include <map>
#include <mutex>

namespace vesp
{

struct FftwPlans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

namespace
{

/** Every plan made in this process, by length; plans live until the process ends. */
class PlanCache
{
public:
    ~PlanCache()
    {
        for (auto& [length, plans] : plansByLength)
        {
            fftwf_destroy_plan (plans.forward);
            fftwf_destroy_plan (plans.inverse);
        }
    }

    /** The plans for length, made on first use; nullptr when FFTW cannot plan it. */
    const FftwPlans* find (std::uint32_t length)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (auto existing = plansByLength.find (length); existing != plansByLength.end())
            return &existing->second;

        // The planner only looks at the arrays to learn their alignment and
        // placement; later executions use the caller's arrays of the same kind.
        AlignedArray<float> signal (length);
        AlignedArray<std::complex<float>> spectrum (length / 2 + 1);
        auto* bins = reinterpret_cast<fftwf_complex*> (spectrum.data());

        const auto flags = FFTW_ESTIMATE;
        auto* forward = fftwf_plan_dft_r2c_1d (static_cast<int> (length), signal.data(), bins, flags);
        auto* inverse = fftwf_plan_dft_c2r_1d (static_cast<int> (length), bins, signal.data(), flags);

        if (forward == nullptr || inverse == nullptr)
        {
            if (forward != nullptr)
                fftwf_destroy_plan (forward);
            if (inverse != nullptr)
                fftwf_destroy_plan (inverse);
            return nullptr;
        }

        auto& stored = plansByLength[length];
        stored = {forward, inverse};
        return &stored;
    }

    static PlanCache& get()
    {
        static PlanCache cache;
        return cache;
    }

private:
    std::mutex mutex;
    std::map<std::uint32_t, FftwPlans> plansByLength;
};

bool isAligned (const void* pointer)
{
    return fftwf_alignment_of (static_cast<float*> (const_cast<void*> (pointer))) == 0;
}

} // namespace

void FftwFft::init (std::uint32_t newSize, std::error_code& status)
{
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

    plans = PlanCache::get().find (newSize);

    if (plans == nullptr)
    {
        status = std::make_error_code (std::errc::not_supported);
        return;
    }

    signalScratch = AlignedArray<float> (newSize);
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
        fftwf_execute_dft_r2c (plans->forward, source, reinterpret_cast<fftwf_complex*> (output));
    }
    else
    {
        fftwf_execute_dft_r2c (plans->forward, source,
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

    auto* target = isAligned (output) ? output : signalScratch.data();
    fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (scratch), target);

    if (target != output)
        std::copy_n (target, size, output);

    return 0;
}

} // namespace vesp
