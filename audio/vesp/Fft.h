#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <system_error>

namespace vesp
{

/** A single-precision real DFT of one fixed length N, in both directions.

    The spectrum is the packed half spectrum: N/2 + 1 bins, bin k being
    sum x[n] e^(-2 pi i k n / N). The forward transform is not scaled and the
    inverse is scaled by 1/N, so inverse (forward (x)) gives x back. Input and
    output are always different arrays; no call allocates.
*/
class Fft
{
public:
    virtual ~Fft() = default;

    /** Transforms N real samples into N/2 + 1 bins; gives 0 on success. */
    virtual int forward (const float* input, std::complex<float>* output) = 0;

    /** Transforms N/2 + 1 bins back into N real samples scaled by 1/N; gives 0 on success. */
    virtual int inverse (const std::complex<float>* input, float* output) = 0;

    /** Transforms N/2 + 1 bins back into N real samples without the 1/N scale, using the bins as
        working space: they are left undefined. Saves the inverse's copy of the bins where the
        caller has no more use for them and scales later anyway. Gives 0 on success. */
    virtual int inverseUnscaled (std::complex<float>* bins, float* output) = 0;
};

/** Makes the transform for length size.

    The object is returned also when set-up failed: test status before using it.
*/
std::shared_ptr<Fft> createFft (std::uint32_t size, std::error_code& status);

} // namespace vesp
