#pragma once

#include "ui/FormatParameterView.h"

namespace UI
{

/** The option panel of WAV exports: sample rate and bit depth on one line. */
class FormatParameterViewWav : public FormatParameterView
{
public:
    FormatParameterViewWav (double sampleRate, int bitDepth);
    ~FormatParameterViewWav() override;

    bool isValid() override;

private:
    void rebuildLayout() override;
    juce::FlexBox& getOuterBox() override { return outerBox; }

    juce::WavAudioFormat format;
    std::unique_ptr<juce::Label> sampleRateLabel;
    std::unique_ptr<juce::ComboBox> sampleRateBox;
    std::unique_ptr<juce::Label> bitDepthLabel;
    std::unique_ptr<juce::ComboBox> bitDepthBox;
    juce::FlexBox sampleRatePair;
    juce::FlexBox bitDepthPair;
    juce::FlexBox outerBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormatParameterViewWav)
};

} // namespace UI
