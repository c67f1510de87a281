#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** The "De-bleed" strength slider: hides its track and thumb while disabled
    and brings the owner's colours back once it is enabled again. */
class StrengthSlider : public juce::Slider
{
public:
    StrengthSlider();

    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    void colourChanged() override;

private:
    // The colours the owner last set; painting swaps colours in and out and must not record its own.
    juce::Colour trackColour{0};
    juce::Colour thumbColour{0};
    bool isPainting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StrengthSlider)
};

} // namespace UI
