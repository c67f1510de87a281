#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** An image button drawn over the look-and-feel's button background. */
class ImageButtonEdged : public juce::ImageButton
{
public:
    ImageButtonEdged();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageButtonEdged)
};

} // namespace UI
