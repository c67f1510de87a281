#pragma once

#include "ui/FormatParameterView.h"

namespace UI
{

/** The option panel of MP3 exports: sample rate, then bit rate. Bit depth is the format's own. */
class FormatParameterViewMP3 : public FormatParameterView
{
public:
    explicit FormatParameterViewMP3 (double sampleRate);
    ~FormatParameterViewMP3() override;

    bool isValid() override;

private:
    void rebuildLayout() override;
    juce::FlexBox& getOuterBox() override { return outerBox; }

    juce::LAMEEncoderAudioFormat format;
    std::unique_ptr<juce::Label> sampleRateLabel;
    std::unique_ptr<juce::ComboBox> sampleRateBox;
    std::unique_ptr<juce::Label> bitRateLabel;
    std::unique_ptr<juce::ComboBox> bitRateBox;
    juce::FlexBox sampleRatePair;
    juce::FlexBox bitRatePair;
    juce::FlexBox outerBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormatParameterViewMP3)
};

} // namespace UI
