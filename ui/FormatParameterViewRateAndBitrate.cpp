/*
 * Builds two label-and-box rows from an audio format's options and lays them out to one common
 * line width. The constructor creates the controls, then calls rebuildLayout(), which measures
 * them and refills the flex boxes. isValid() reads the selections straight from the combo boxes.
 */
#include "ui/FormatParameterViewRateAndBitrate.h"

#include "ui/FlexLayout.h"

namespace UI
{

namespace
{
constexpr float sampleRateBoxWidth = 100.0f;
constexpr float sampleRateSpacerWidth = 140.0f;
constexpr float lineMargin = 30.0f; // what a line keeps beside its label, box and spacer
} // namespace

FormatParameterViewRateAndBitrate::FormatParameterViewRateAndBitrate (
    double rate, std::unique_ptr<juce::AudioFormat> audioFormat, const std::vector<int>& offeredSampleRates,
    const QualityRow& bitrates, float bitrateWidth)
    : FormatParameterView (rate, 0), format (std::move (audioFormat)), bitrateBoxWidth (bitrateWidth)
{
    // The user gets no depth choice here: the format's first possible depth is taken, or 0 if it
    // lists none.
    const auto depths = format->getPossibleBitDepths();
    bitDepth = depths.isEmpty() ? 0 : depths.getFirst();

    sampleRateLabel = makeRowLabel ("Sample rate :");
    sampleRateBox = makeSampleRateBox (*format, offeredSampleRates);
    bitRateLabel = makeRowLabel ("Bitrate :");
    bitRateBox = makeQualityBox (*format, bitrates);

    // Must follow the creation of all four controls, because the layout dereferences them.
    rebuildLayout();
    setPanelHeight (twoRowHeight);
}

FormatParameterViewRateAndBitrate::~FormatParameterViewRateAndBitrate() = default;

// A combo box reports id 0 while nothing is selected, so both rows need a choice.
bool FormatParameterViewRateAndBitrate::isValid()
{
    return sampleRateBox->getSelectedId() != 0 && bitRateBox->getSelectedId() != 0;
}

void FormatParameterViewRateAndBitrate::rebuildLayout()
{
    // The bit-rate row ends where the sample-rate row does, whatever the width of its box.
    const auto labelWidth = labelColumnWidth();
    const auto bitrateWidth = widthToShow (*bitRateBox, bitrateBoxWidth, rowHeight);
    const auto rowRoom = sampleRateBoxWidth + sampleRateSpacerWidth;
    // With a 130 px bitrate box, rowRoom is 240, the spacer below becomes 110 and the line is 270
    // plus the label. A 260 px box gets no spacer and widens the line to 290 plus the label.
    const auto lineWidth = lineMargin + labelWidth + juce::jmax (rowRoom, bitrateWidth);

    fillPairBox (sampleRatePair, *sampleRateLabel, labelWidth, *sampleRateBox, sampleRateBoxWidth,
                 sampleRateSpacerWidth);
    fillPairBox (bitRatePair, *bitRateLabel, labelWidth, *bitRateBox, bitrateWidth,
                 juce::jmax (0.0f, rowRoom - bitrateWidth));

    neededWidth = lineWidth;
    fillTwoLineBox (outerBox, juce::FlexBox::AlignContent::center, sampleRatePair, lineWidth, bitRatePair,
                    lineWidth);
}

} // namespace UI
