/*
 * Offers rate and depth side by side, with quality on a second line below. The constructor makes
 * the children, which the layout then measures to set neededWidth for the host. Choices are stored
 * and reported by the base class.
 */
#include "ui/FormatParameterViewFlac.h"

#include "ui/FlexLayout.h"

namespace UI
{

namespace
{
constexpr float boxWidth = 100.0f;
constexpr float pairGap = 10.0f;
constexpr float qualityIndent = 6.0f;
} // namespace

FormatParameterViewFlac::FormatParameterViewFlac (double rate, int depth) : FormatParameterView (rate, depth)
{
    sampleRateLabel = makeRowLabel ("Sample rate :");
    sampleRateBox = makeSampleRateBox (format, acceptedSampleRates);
    bitDepthLabel = makeRowLabel ("Bit depth :");
    bitDepthBox = makeBitDepthBox (format);
    qualityLabel = makeRowLabel ("Quality :");
    // The entries must match the format's option texts exactly; translation touches only what the
    // box shows.
    qualityBox =
        makeQualityBox (format, {{"0 (Fastest)", "5 (Default)", "8 (Highest quality)"},
                                 "5 (Default)",
                                 [] (const juce::String& entry) { return juce::translate (entry); }});

    // Both calls use all six children, so they come last; setPanelHeight lays the panel out again
    // through resized.
    rebuildLayout();
    setPanelHeight (twoRowHeight);
}

FormatParameterViewFlac::~FormatParameterViewFlac() = default;

// A starting rate or depth that the format lacks leaves its box empty, so the panel begins
// incomplete.
bool FormatParameterViewFlac::isValid()
{
    return sampleRateBox->getSelectedId() != 0 && bitDepthBox->getSelectedId() != 0 &&
           qualityBox->getSelectedId() != 0;
}

void FormatParameterViewFlac::rebuildLayout()
{
    const auto labelWidth = labelColumnWidth();
    const auto pairWidth = labelWidth + boxWidth;
    // Only this box is measured, as its items are translated and may outgrow the 100 pixels.
    const auto qualityWidth = widthToShow (*qualityBox, boxWidth, rowHeight);

    fillPairBox (sampleRatePair, *sampleRateLabel, labelWidth, *sampleRateBox, boxWidth);
    fillPairBox (bitDepthPair, *bitDepthLabel, labelWidth, *bitDepthBox, boxWidth);

    setUpBox (qualityRow, juce::FlexBox::Direction::row, juce::FlexBox::AlignContent::flexStart,
              juce::FlexBox::JustifyContent::flexStart);
    qualityRow.items.add (fixedItem (qualityIndent, rowHeight));
    qualityRow.items.add (fixedItem (*qualityLabel, labelWidth, rowHeight));
    qualityRow.items.add (fixedItem (*qualityBox, qualityWidth, rowHeight));

    setUpBox (firstLine, juce::FlexBox::Direction::row, juce::FlexBox::AlignContent::flexStart,
              juce::FlexBox::JustifyContent::spaceAround);
    firstLine.items.add (fixedItem (sampleRatePair, pairWidth, rowHeight));
    firstLine.items.add (fixedItem (bitDepthPair, pairWidth, rowHeight));

    // With labels of 80 and boxes of 100, the first line needs 2 * 180 + 10 = 370 and the second 6
    // + 80 + 100 = 186, so 370 wins. A quality box of 300 would make it 386.
    neededWidth = juce::jmax (2.0f * pairWidth + pairGap, qualityIndent + labelWidth + qualityWidth);
    fillTwoLineBox (outerBox, juce::FlexBox::AlignContent::flexStart, firstLine, neededWidth, qualityRow,
                    qualityIndent + labelWidth + qualityWidth);
}

} // namespace UI
