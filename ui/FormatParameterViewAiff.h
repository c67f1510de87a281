#pragma once

#include "ui/FormatParameterViewRateAndDepth.h"

namespace UI
{

/** The option panel of AIFF exports: sample rate and bit depth on one line. */
class FormatParameterViewAiff final : public FormatParameterViewRateAndDepth
{
public:
    FormatParameterViewAiff (double sampleRate, int bitDepth);
};

} // namespace UI
