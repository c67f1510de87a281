#include "ui/FormatParameterViewOgg.h"

namespace UI
{

FormatParameterViewOgg::FormatParameterViewOgg (double rate) : FormatParameterView (rate, 0)
{
    const auto depths = format.getPossibleBitDepths();
    bitDepth = depths.isEmpty() ? 0 : depths.getFirst();

    sampleRateLabel = makeRowLabel ("Sample rate :");
    sampleRateBox = makeSampleRateBox (format, acceptedSampleRates);
    bitRateLabel = makeRowLabel ("Bitrate :");
    bitRateBox =
        makeQualityBox (format, {{"128 kbps", "192 kbps", "256 kbps", "320 kbps"},
                                 "320 kbps",
                                 [] (const juce::String& entry) { return juce::translate (entry); }});

    rebuildLayout();
    setPanelHeight (twoRowHeight);
}

FormatParameterViewOgg::~FormatParameterViewOgg() = default;

bool FormatParameterViewOgg::isValid()
{
    return sampleRateBox->getSelectedId() != 0 && bitRateBox->getSelectedId() != 0;
}

void FormatParameterViewOgg::rebuildLayout()
{
    fillPairBox (sampleRatePair, *sampleRateLabel, 80.0f, *sampleRateBox, 100.0f, 140.0f);
    fillPairBox (bitRatePair, *bitRateLabel, 80.0f, *bitRateBox, 100.0f, 140.0f);

    outerBox.items.clear();
    outerBox.flexDirection = juce::FlexBox::Direction::column;
    outerBox.alignContent = juce::FlexBox::AlignContent::center;
    outerBox.justifyContent = juce::FlexBox::JustifyContent::center;
    outerBox.items.add (fixedItem (sampleRatePair, 350.0f, rowHeight));
    outerBox.items.add (fixedItem (350.0f, 10.0f));
    outerBox.items.add (
        fixedItem (bitRatePair, 350.0f, rowHeight).withAlignSelf (juce::FlexItem::AlignSelf::flexStart));
}

} // namespace UI
