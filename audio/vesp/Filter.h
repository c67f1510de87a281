#pragma once

#include "audio/vesp/AbstractFilter.h"

#include <functional>

namespace vesp
{

/** The spectral filter with its spectrum hook given as a function.

    A new filter's hook does nothing, so its output is its input delayed.
*/
class Filter : public AbstractFilter
{
public:
    /** Gets every channel's spectrum of one frame (in channel order) and the bin count. */
    using SpectrumCallback = std::function<void (const std::vector<std::complex<float>*>&, unsigned int)>;

    Filter();
    ~Filter() override;

    void setSpectrumCallback (SpectrumCallback newCallback);

protected:
    void processSpectrum (const std::vector<std::complex<float>*>& spectra, unsigned int binCount) override;

private:
    SpectrumCallback callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Filter)
};

} // namespace vesp
