/*
 * Fills the whole component with translucent white and lets mouse clicks pass through it.
 */
#include "views/SelectionRect.h"

namespace UI
{

SelectionRect::SelectionRect (float rectOpacity) : opacity (rectOpacity)
{
    setInterceptsMouseClicks (false, false);
}

void SelectionRect::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white.withAlpha (opacity));
}

} // namespace UI
