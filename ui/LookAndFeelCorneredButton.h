#pragma once

#include "ui/LookAndFeelKovraStems.h"

namespace UI
{

/** Text buttons with strongly rounded corners and round tick boxes, for the
    export dialog's buttons and radio toggles. */
class LookAndFeelCorneredButton : public LookAndFeelKovraStems
{
public:
    LookAndFeelCorneredButton() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    /** The filled circle of a ticked box: half the box's size, centred in it. */
    static juce::Rectangle<float> getTickMarkArea (float x, float y, float w, float h);

    const float cornerSize = 12.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelCorneredButton)
};

} // namespace UI
