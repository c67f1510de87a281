/*
 * Puts FFTW behind the transform interface; a failed set-up shows in status, not in the pointer.
 */
#include "audio/vesp/Fft.h"

#include "audio/vesp/FftwFft.h"

namespace vesp
{

std::shared_ptr<Fft> createFft (std::uint32_t size, std::error_code& status)
{
    auto fft = std::make_shared<FftwFft>();
    fft->init (size, status);
    return fft;
}

} // namespace vesp
