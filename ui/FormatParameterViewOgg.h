#pragma once

#include "ui/FormatParameterView.h"

namespace UI
{

/** The option panel of Ogg Vorbis exports: sample rate, then bit rate. Bit depth is the format's own. */
class FormatParameterViewOgg : public FormatParameterView
{
public:
    explicit FormatParameterViewOgg (double sampleRate);
    ~FormatParameterViewOgg() override;

    bool isValid() override;

private:
    void rebuildLayout() override;
    juce::FlexBox& getOuterBox() override { return outerBox; }

    juce::OggVorbisAudioFormat format;
    std::unique_ptr<juce::Label> sampleRateLabel;
    std::unique_ptr<juce::ComboBox> sampleRateBox;
    std::unique_ptr<juce::Label> bitRateLabel;
    std::unique_ptr<juce::ComboBox> bitRateBox;
    juce::FlexBox sampleRatePair;
    juce::FlexBox bitRatePair;
    juce::FlexBox outerBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormatParameterViewOgg)
};

} // namespace UI
