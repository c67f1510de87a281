/*
 * Hands each frame's spectra to a replaceable function that is never empty: the constructor and
 * the setter both put a do-nothing one where none is given.
 */
#include "audio/vesp/Filter.h"

namespace vesp
{

Filter::Filter() : callback ([] (const std::vector<std::complex<float>*>&, unsigned int) {}) {}

Filter::~Filter() = default;

void Filter::setSpectrumCallback (SpectrumCallback newCallback)
{
    callback = newCallback != nullptr ? std::move (newCallback)
                                      : [] (const std::vector<std::complex<float>*>&, unsigned int) {};
}

void Filter::processSpectrum (const std::vector<std::complex<float>*>& spectra, unsigned int binCount)
{
    callback (spectra, binCount);
}

} // namespace vesp
