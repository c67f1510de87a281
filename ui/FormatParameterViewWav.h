#pragma once

#include "ui/FormatParameterViewRateAndDepth.h"

namespace UI
{

/** The option panel of WAV exports: sample rate and bit depth on one line. */
class FormatParameterViewWav final : public FormatParameterViewRateAndDepth
{
public:
    FormatParameterViewWav (double sampleRate, int bitDepth);
};

} // namespace UI
