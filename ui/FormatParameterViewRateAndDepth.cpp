/*
 * Places a sample-rate pair and a bit-depth pair side by side, filled from the options of the
 * given audio format. The constructor makes the controls first and then has rebuildLayout()
 * arrange them. isValid() looks only at the two selections.
 */
#include "ui/FormatParameterViewRateAndDepth.h"

#include "ui/FlexLayout.h"

namespace UI
{

namespace
{
constexpr float boxWidth = 100.0f;
constexpr float pairGap = 10.0f;
} // namespace

FormatParameterViewRateAndDepth::FormatParameterViewRateAndDepth (
    double rate, int depth, std::unique_ptr<juce::AudioFormat> audioFormat,
    const std::vector<int>& offeredSampleRates)
    : FormatParameterView (rate, depth), format (std::move (audioFormat))
{
    sampleRateLabel = makeRowLabel ("Sample rate :");
    sampleRateBox = makeSampleRateBox (*format, offeredSampleRates);
    bitDepthLabel = makeRowLabel ("Bit depth :");
    bitDepthBox = makeBitDepthBox (*format);

    // The layout dereferences the labels and boxes, so it can run only once they exist.
    rebuildLayout();
    setPanelHeight (oneRowHeight);
}

FormatParameterViewRateAndDepth::~FormatParameterViewRateAndDepth() = default;

// Id 0 means that a combo box has no selection; either one missing makes the panel invalid.
bool FormatParameterViewRateAndDepth::isValid()
{
    return sampleRateBox->getSelectedId() != 0 && bitDepthBox->getSelectedId() != 0;
}

void FormatParameterViewRateAndDepth::rebuildLayout()
{
    const auto labelWidth = labelColumnWidth();
    const auto pairWidth = labelWidth + boxWidth;

    fillPairBox (sampleRatePair, *sampleRateLabel, labelWidth, *sampleRateBox, boxWidth);
    fillPairBox (bitDepthPair, *bitDepthLabel, labelWidth, *bitDepthBox, boxWidth);

    setUpBox (outerBox, juce::FlexBox::Direction::row, juce::FlexBox::AlignContent::center,
              juce::FlexBox::JustifyContent::spaceAround);
    outerBox.items.add (fixedItem (sampleRatePair, pairWidth, rowHeight));
    outerBox.items.add (fixedItem (bitDepthPair, pairWidth, rowHeight));
    // Two equal pairs and the gap: a 90 px label column gives pairs of 190 px and a needed width
    // of 390.
    neededWidth = 2.0f * pairWidth + pairGap;
}

} // namespace UI
