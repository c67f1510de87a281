#pragma once

#include "ui/FormatParameterView.h"

namespace UI
{

/** An option panel with the sample rate on one line and the bit rate below it, for the formats
    whose bit depth is their own (MP3, Ogg Vorbis). */
class FormatParameterViewRateAndBitrate : public FormatParameterView
{
public:
    /** The bit-rate box shows the format's quality options that bitrates keeps, bitrateBoxWidth wide. */
    FormatParameterViewRateAndBitrate (double sampleRate, std::unique_ptr<juce::AudioFormat> format,
                                       const std::vector<int>& offeredSampleRates, const QualityRow& bitrates,
                                       float bitrateBoxWidth);
    ~FormatParameterViewRateAndBitrate() override;

    bool isValid() override;

private:
    void rebuildLayout() override;
    juce::FlexBox& getOuterBox() override { return outerBox; }

    std::unique_ptr<juce::AudioFormat> format;
    float bitrateBoxWidth;
    std::unique_ptr<juce::Label> sampleRateLabel;
    std::unique_ptr<juce::ComboBox> sampleRateBox;
    std::unique_ptr<juce::Label> bitRateLabel;
    std::unique_ptr<juce::ComboBox> bitRateBox;
    juce::FlexBox sampleRatePair;
    juce::FlexBox bitRatePair;
    juce::FlexBox outerBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormatParameterViewRateAndBitrate)
};

} // namespace UI
