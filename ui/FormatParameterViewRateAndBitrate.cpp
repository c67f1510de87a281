#include "ui/FormatParameterViewRateAndBitrate.h"

namespace UI
{

namespace
{
constexpr float labelWidth = 80.0f;
constexpr float sampleRateBoxWidth = 100.0f;
constexpr float sampleRateSpacerWidth = 140.0f;
} // namespace

FormatParameterViewRateAndBitrate::FormatParameterViewRateAndBitrate (
    double rate, std::unique_ptr<juce::AudioFormat> audioFormat, const std::vector<int>& offeredSampleRates,
    const QualityRow& bitrates, float bitrateWidth)
    : FormatParameterView (rate, 0), format (std::move (audioFormat)), bitrateBoxWidth (bitrateWidth)
{
    const auto depths = format->getPossibleBitDepths();
    bitDepth = depths.isEmpty() ? 0 : depths.getFirst();

    sampleRateLabel = makeRowLabel ("Sample rate :");
    sampleRateBox = makeSampleRateBox (*format, offeredSampleRates);
    bitRateLabel = makeRowLabel ("Bitrate :");
    bitRateBox = makeQualityBox (*format, bitrates);

    rebuildLayout();
    setPanelHeight (twoRowHeight);
}

FormatParameterViewRateAndBitrate::~FormatParameterViewRateAndBitrate() = default;

bool FormatParameterViewRateAndBitrate::isValid()
{
    return sampleRateBox->getSelectedId() != 0 && bitRateBox->getSelectedId() != 0;
}

void FormatParameterViewRateAndBitrate::rebuildLayout()
{
    // The bit-rate row ends where the sample-rate row does, whatever the width of its box.
    const auto bitrateSpacerWidth = sampleRateBoxWidth + sampleRateSpacerWidth - bitrateBoxWidth;

    fillPairBox (sampleRatePair, *sampleRateLabel, labelWidth, *sampleRateBox, sampleRateBoxWidth,
                 sampleRateSpacerWidth);
    fillPairBox (bitRatePair, *bitRateLabel, labelWidth, *bitRateBox, bitrateBoxWidth, bitrateSpacerWidth);

    fillTwoLineBox (outerBox, juce::FlexBox::AlignContent::center, sampleRatePair, 350.0f, bitRatePair,
                    350.0f);
}

} // namespace UI
