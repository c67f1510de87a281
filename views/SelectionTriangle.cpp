/*
 * Fills half of its bounds with a right triangle, upright at the left or right side, and takes no
 * clicks.
 */
#include "views/SelectionTriangle.h"

namespace UI
{

SelectionTriangle::SelectionTriangle (bool isLeftSide) : leftSide (isLeftSide)
{
    setInterceptsMouseClicks (false, false);
}

void SelectionTriangle::paint (juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();

    juce::Path triangle;

    if (leftSide)
        triangle.addTriangle (0.0f, 0.0f, w, 0.0f, 0.0f, h);
    else
        triangle.addTriangle (0.0f, 0.0f, w, 0.0f, w, h);

    // setHighlighted only stores the flag; a repaint must follow.
    g.setColour (juce::Colours::white.withAlpha (highlighted ? 1.0f : 0.5f));
    g.fillPath (triangle);
}

} // namespace UI
