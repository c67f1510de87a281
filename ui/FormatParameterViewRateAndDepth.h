#pragma once

#include "ui/FormatParameterView.h"

namespace UI
{

/** An option panel with sample rate and bit depth on one line, for the formats
    whose only options those are (WAV, AIFF, and NI Stem, whose parts are WAV files). */
class FormatParameterViewRateAndDepth : public FormatParameterView
{
public:
    FormatParameterViewRateAndDepth (double sampleRate, int bitDepth,
                                     std::unique_ptr<juce::AudioFormat> format,
                                     const std::vector<int>& offeredSampleRates);
    ~FormatParameterViewRateAndDepth() override;

    bool isValid() override;

private:
    void rebuildLayout() override;
    juce::FlexBox& getOuterBox() override { return outerBox; }

    std::unique_ptr<juce::AudioFormat> format;
    std::unique_ptr<juce::Label> sampleRateLabel;
    std::unique_ptr<juce::ComboBox> sampleRateBox;
    std::unique_ptr<juce::Label> bitDepthLabel;
    std::unique_ptr<juce::ComboBox> bitDepthBox;
    juce::FlexBox sampleRatePair;
    juce::FlexBox bitDepthPair;
    juce::FlexBox outerBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormatParameterViewRateAndDepth)
};

} // namespace UI
