#include "ui/FormatParameterViewFlac.h"

#include "ui/FlexLayout.h"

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

    setUpBox (qualityRow, juce::FlexBox::Direction::row, juce::FlexBox::AlignContent::flexStart,
              juce::FlexBox::JustifyContent::flexStart);
    qualityRow.items.add (fixedItem (6.0f, rowHeight));
    qualityRow.items.add (fixedItem (*qualityLabel, 80.0f, rowHeight));
    qualityRow.items.add (fixedItem (*qualityBox, 100.0f, rowHeight));

    setUpBox (firstLine, juce::FlexBox::Direction::row, juce::FlexBox::AlignContent::flexStart,
              juce::FlexBox::JustifyContent::spaceAround);
    firstLine.items.add (fixedItem (sampleRatePair, 180.0f, rowHeight));
    firstLine.items.add (fixedItem (bitDepthPair, 150.0f, rowHeight));

    fillTwoLineBox (outerBox, juce::FlexBox::AlignContent::flexStart, firstLine, 355.0f, qualityRow, 186.0f);
}

} // namespace UI
