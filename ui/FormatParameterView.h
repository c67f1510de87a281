#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace UI
{

/** The option panel of one export format: sample rate, bit depth and, for the
    compressed formats, a quality or bit rate, each chosen in a combo box.

    The host reads the chosen values when it starts an export and listens for
    change messages to know when the choice has become (in)complete.
*/
class FormatParameterView : public juce::Component, public juce::ChangeBroadcaster
{
public:
    FormatParameterView (double sampleRate, int bitDepth);
    ~FormatParameterView() override;

    /** True when every box of the panel has a selection. */
    virtual bool isValid() = 0;

    double getSampleRate() const noexcept { return sampleRate; }
    int getBitDepth() const noexcept { return bitDepth; }

    /** The height the panel asks for: 30 for one line of options, 60 for two. */
    int getPanelHeight() const noexcept { return panelHeight; }

    /** The width the panel needs to show its rows with every label whole. */
    float getNeededWidth() const noexcept { return neededWidth; }

    /** Position of the chosen entry in the format's own quality option list. */
    int getQualityOptionIndex() const noexcept { return qualityOptionIndex; }

    /** The sample rates any panel offers at most, in Hz. */
    static const std::vector<int> acceptedSampleRates;

    /** The sample rates of the formats that offer only the common two. */
    static const std::vector<int> commonSampleRates;

protected:
    /** A row title label, added to the panel. */
    std::unique_ptr<juce::Label> makeRowLabel (const juce::String& title);

    /** The sample-rate box: the format's rates that are also in accepted, preselecting sampleRate. */
    std::unique_ptr<juce::ComboBox> makeSampleRateBox (juce::AudioFormat& format,
                                                       const std::vector<int>& accepted);

    /** The bit-depth box: every depth of the format, preselecting bitDepth. */
    std::unique_ptr<juce::ComboBox> makeBitDepthBox (juce::AudioFormat& format);

    /** What a quality row keeps of the format's option list, and how it shows it. */
    struct QualityRow
    {
        std::vector<juce::String> keptEntries;
        juce::String preselectedEntry;
        std::function<juce::String (const juce::String&)> itemText;
    };

    /** The quality or bit-rate box; fills qualityIndices and sets qualityOptionIndex to the preselected
     * entry. */
    std::unique_ptr<juce::ComboBox> makeQualityBox (juce::AudioFormat& format, const QualityRow& row);

    /** The width of the column of row labels: the width they were laid out for, or more where a
        translation needs it. */
    float labelColumnWidth() const;

    /** A centred row of a label and its box, with an optional spacer after them. */
    static void fillPairBox (juce::FlexBox& box, juce::Label& label, float labelWidth,
                             juce::ComboBox& comboBox, float boxWidth, float spacerWidth = 0.0f);

    /** Two lines of options in a column, the second line starting at the left. */
    static void fillTwoLineBox (juce::FlexBox& box, juce::FlexBox::AlignContent content,
                                juce::FlexBox& firstLine, float firstWidth, juce::FlexBox& secondLine,
                                float secondWidth);

    void resized() override;

    /** Sets the height the panel asks for, and takes it. */
    void setPanelHeight (int height);

    /** Clears and refills every flex box of the panel. */
    virtual void rebuildLayout() = 0;

    /** The box laid over the whole panel. */
    virtual juce::FlexBox& getOuterBox() = 0;

    static constexpr float rowHeight = 20.0f;
    static constexpr float nominalLabelWidth = 80.0f;
    static constexpr float lineGap = 10.0f;
    static constexpr int oneRowHeight = 30;
    static constexpr int twoRowHeight = 60;

    double sampleRate;
    int bitDepth;
    int qualityOptionIndex = 1;
    std::vector<int> qualityIndices;
    int panelHeight = 0;
    float neededWidth = 0.0f;

private:
    void addBox (juce::ComboBox& box);

    std::vector<const juce::Label*> rowLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormatParameterView)
};

} // namespace UI
