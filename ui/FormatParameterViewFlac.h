/*
 * Keeps the controls of the FLAC panel together with the flex boxes that place them, and hands the
 * base class the outermost box through getOuterBox().
 */
#pragma once

#include "ui/FormatParameterView.h"

namespace UI
{

/** The option panel of FLAC exports: sample rate and bit depth, then the compression quality. */
class FormatParameterViewFlac : public FormatParameterView
{
public:
    FormatParameterViewFlac (double sampleRate, int bitDepth);
    ~FormatParameterViewFlac() override;

    bool isValid() override;

private:
    void rebuildLayout() override;
    // Returned by reference, so the base class works on this panel's own box, not on a copy.
    juce::FlexBox& getOuterBox() override { return outerBox; }

    juce::FlacAudioFormat format;
    std::unique_ptr<juce::Label> sampleRateLabel;
    std::unique_ptr<juce::ComboBox> sampleRateBox;
    std::unique_ptr<juce::Label> bitDepthLabel;
    std::unique_ptr<juce::ComboBox> bitDepthBox;
    std::unique_ptr<juce::Label> qualityLabel;
    std::unique_ptr<juce::ComboBox> qualityBox;
    // Declared after the controls, so on destruction the boxes go before the labels and combo
    // boxes.
    juce::FlexBox sampleRatePair;
    juce::FlexBox bitDepthPair;
    juce::FlexBox qualityRow;
    juce::FlexBox firstLine;
    juce::FlexBox outerBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormatParameterViewFlac)
};

} // namespace UI
