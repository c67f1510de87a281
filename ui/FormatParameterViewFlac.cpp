#include "ui/FormatParameterViewFlac.h"

namespace UI
{

FormatParameterViewFlac::FormatParameterViewFlac (double rate, int depth) : FormatParameterView (rate, depth)
{
    sampleRateLabel = makeRowLabel ("Sample rate :");
    sampleRateBox = makeSampleRateBox (format, acceptedSampleRates);
    bitDepthLabel = makeRowLabel ("Bit depth :");
    bitDepthBox = makeBitDepthBox (format);
    qualityLabel = makeRowLabel ("Quality :");
    qualityBox =
        makeQualityBox (format, {{"0 (Fastest)", "5 (Default)", "8 (Highest quality)"},
                                 "5 (Default)",
                                 [] (const juce::String& entry) { return juce::translate (entry); }});

    rebuildLayout();
    setPanelHeight (twoRowHeight);
}

FormatParameterViewFlac::~FormatParameterViewFlac() = default;

bool FormatParameterViewFlac::isValid()
{
    return sampleRateBox->getSelectedId() != 0 && bitDepthBox->getSelectedId() != 0 &&
           qualityBox->getSelectedId() != 0;
}

void FormatParameterViewFlac::rebuildLayout()
{
    fillPairBox (sampleRatePair, *sampleRateLabel, 80.0f, *sampleRateBox, 100.0f);
    fillPairBox (bitDepthPair, *bitDepthLabel, 80.0f, *bitDepthBox, 100.0f);

    qualityRow.items.clear();
    qualityRow.flexDirection = juce::FlexBox::Direction::row;
    qualityRow.alignContent = juce::FlexBox::AlignContent::flexStart;
    qualityRow.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    qualityRow.items.add (fixedItem (6.0f, rowHeight));
    qualityRow.items.add (fixedItem (*qualityLabel, 80.0f, rowHeight));
    qualityRow.items.add (fixedItem (*qualityBox, 100.0f, rowHeight));

    firstLine.items.clear();
    firstLine.flexDirection = juce::FlexBox::Direction::row;
    firstLine.alignContent = juce::FlexBox::AlignContent::flexStart;
    firstLine.justifyContent = juce::FlexBox::JustifyContent::spaceAround;
    firstLine.items.add (fixedItem (sampleRatePair, 180.0f, rowHeight));
    firstLine.items.add (fixedItem (bitDepthPair, 150.0f, rowHeight));

    outerBox.items.clear();
    outerBox.flexDirection = juce::FlexBox::Direction::column;
    outerBox.alignContent = juce::FlexBox::AlignContent::flexStart;
    outerBox.justifyContent = juce::FlexBox::JustifyContent::center;
    outerBox.items.add (fixedItem (firstLine, 355.0f, rowHeight));
    outerBox.items.add (fixedItem (355.0f, 10.0f));
    outerBox.items.add (
        fixedItem (qualityRow, 186.0f, rowHeight).withAlignSelf (juce::FlexItem::AlignSelf::flexStart));
}

} // namespace UI
