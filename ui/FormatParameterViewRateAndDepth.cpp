#include "ui/FormatParameterViewRateAndDepth.h"

#include "ui/FlexLayout.h"

namespace UI
{

FormatParameterViewRateAndDepth::FormatParameterViewRateAndDepth (
    double rate, int depth, std::unique_ptr<juce::AudioFormat> audioFormat,
    const std::vector<int>& offeredSampleRates)
    : FormatParameterView (rate, depth), format (std::move (audioFormat))
{
    sampleRateLabel = makeRowLabel ("Sample rate :");
    sampleRateBox = makeSampleRateBox (*format, offeredSampleRates);
    bitDepthLabel = makeRowLabel ("Bit depth :");
    bitDepthBox = makeBitDepthBox (*format);

    rebuildLayout();
    setPanelHeight (oneRowHeight);
}

FormatParameterViewRateAndDepth::~FormatParameterViewRateAndDepth() = default;

bool FormatParameterViewRateAndDepth::isValid()
{
    return sampleRateBox->getSelectedId() != 0 && bitDepthBox->getSelectedId() != 0;
}

void FormatParameterViewRateAndDepth::rebuildLayout()
{
    fillPairBox (sampleRatePair, *sampleRateLabel, 80.0f, *sampleRateBox, 100.0f);
    fillPairBox (bitDepthPair, *bitDepthLabel, 80.0f, *bitDepthBox, 100.0f);

    setUpBox (outerBox, juce::FlexBox::Direction::row, juce::FlexBox::AlignContent::center,
              juce::FlexBox::JustifyContent::spaceAround);
    outerBox.items.add (fixedItem (sampleRatePair, 180.0f, rowHeight));
    // Narrower than its items ask for: the layout shrinks them.
    outerBox.items.add (fixedItem (bitDepthPair, 150.0f, rowHeight));
}

} // namespace UI
