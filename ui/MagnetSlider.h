#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** A slider pulled to 1.0 when the user moves towards it and comes within a
    distance in pixels; it marks the position of 1.0. */
class MagnetSlider : public juce::Slider
{
public:
    explicit MagnetSlider (double pixelThreshold);

    void paint (juce::Graphics&) override;
    void valueChanged() override;

    /** The position in pixels of a value along the slider; 0 for styles without a straight track. */
    double getPixelPosition (double value);

    static constexpr double magnetValue = 1.0;

private:
    const double pixelThreshold;
    double currentValue = magnetValue;
    double lastValue = magnetValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MagnetSlider)
};

} // namespace UI
