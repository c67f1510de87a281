#include "ui/FormatParameterViewMP3.h"

namespace UI
{

FormatParameterViewMP3::FormatParameterViewMP3 (double rate)
    : FormatParameterView (rate, 0), format (juce::File()) // used only for its option lists; it never encodes
{
    const auto depths = format.getPossibleBitDepths();
    bitDepth = depths.isEmpty() ? 0 : depths.getFirst();

    sampleRateLabel = makeRowLabel ("Sample rate :");
    sampleRateBox = makeSampleRateBox (format, commonSampleRates);
    bitRateLabel = makeRowLabel ("Bitrate :");
    bitRateBox = makeQualityBox (format, {{"128 Kb/s CBR", "192 Kb/s CBR", "256 Kb/s CBR", "320 Kb/s CBR"},
                                          "320 Kb/s CBR",
                                          [] (const juce::String& entry)
                                          { return juce::translate (entry.replace ("Kb/s", "kbps")); }});

    rebuildLayout();
    setPanelHeight (twoRowHeight);
}

FormatParameterViewMP3::~FormatParameterViewMP3() = default;

bool FormatParameterViewMP3::isValid()
{
    return sampleRateBox->getSelectedId() != 0 && bitRateBox->getSelectedId() != 0;
}

void FormatParameterViewMP3::rebuildLayout()
{
    fillPairBox (sampleRatePair, *sampleRateLabel, 80.0f, *sampleRateBox, 100.0f, 140.0f);
    fillPairBox (bitRatePair, *bitRateLabel, 80.0f, *bitRateBox, 130.0f, 110.0f);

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
