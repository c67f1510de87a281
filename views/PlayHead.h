#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** The playhead's marker: a white triangle pointing down onto the ruler and
    a line from its tip to the bottom of the strip. */
class PlayHead : public juce::Component
{
public:
    PlayHead (int triangleTop, int lineTop, int triangleHeight);

    void paint (juce::Graphics& g) override;

private:
    const int triangleTop;
    const int lineTop;
    const int triangleHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayHead)
};

} // namespace UI
