#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** Progress bars drawn as a spinning arc when square and as a rounded bar
    otherwise, with the bar's text in a colour the owner chooses. */
class LookAndFeelProgressBar : public juce::LookAndFeel_V4
{
public:
    explicit LookAndFeelProgressBar (const juce::Colour& textColourToUse);

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

    /** Start and end of the spinning arc, in degrees, for a millisecond counter value. */
    struct Arc
    {
        float startDegrees;
        float endDegrees;
        float rotation; // radians, about the centre
    };
    static Arc getSpinnerArc (juce::uint32 millisecondCounter);

    const juce::Colour textColour;

private:
    void drawCircularBar (juce::Graphics&, juce::ProgressBar&, const juce::String& text);
    void drawLinearBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                        const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelProgressBar)
};

} // namespace UI
