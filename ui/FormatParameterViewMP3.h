#pragma once

#include "ui/FormatParameterViewRateAndBitrate.h"

namespace UI
{

/** The option panel of MP3 exports: sample rate, then bit rate. Bit depth is the format's own. */
class FormatParameterViewMP3 final : public FormatParameterViewRateAndBitrate
{
public:
    explicit FormatParameterViewMP3 (double sampleRate);
};

} // namespace UI
