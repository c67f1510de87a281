#pragma once

#include "ui/FormatParameterViewRateAndDepth.h"

namespace UI
{

/** The option panel of NI Stem exports, whose parts are WAV files: sample rate and bit depth on one line. */
class FormatParameterViewNIStem final : public FormatParameterViewRateAndDepth
{
public:
    FormatParameterViewNIStem (double sampleRate, int bitDepth);
};

} // namespace UI
