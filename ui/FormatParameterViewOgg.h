#pragma once

#include "ui/FormatParameterViewRateAndBitrate.h"

namespace UI
{

/** The option panel of Ogg Vorbis exports: sample rate, then bit rate. Bit depth is the format's own. */
class FormatParameterViewOgg final : public FormatParameterViewRateAndBitrate
{
public:
    explicit FormatParameterViewOgg (double sampleRate);
};

} // namespace UI
