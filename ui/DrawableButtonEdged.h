#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** A drawable button that draws only the look-and-feel's button background and
    shows its icon at a fixed size in its centre. */
class DrawableButtonEdged : public juce::DrawableButton
{
public:
    DrawableButtonEdged();

    /** Also run by the framework whenever it changes the shown icon. */
    void resized() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    /** Where the icon goes for the current state and sizes. */
    juce::Rectangle<int> getIconArea() const;

    // Icon sizes in pixels; a pair counts only when both numbers are non-zero.
    int normalImageWidth = 0;
    int normalImageHeight = 0;
    int onImageWidth = 0;
    int onImageHeight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawableButtonEdged)
};

} // namespace UI
