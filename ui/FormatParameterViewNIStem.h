#pragma once

#include "ui/FormatParameterView.h"

namespace UI
{

/** The option panel of NI Stem exports, whose parts are WAV files: sample rate and bit depth on one line. */
class FormatParameterViewNIStem : public FormatParameterView
{
public:
    FormatParameterViewNIStem (double sampleRate, int bitDepth);
    ~FormatParameterViewNIStem() override;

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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormatParameterViewNIStem)
};

} // namespace UI
