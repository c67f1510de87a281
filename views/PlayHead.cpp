/*
 * Paints a one-pixel line and a triangle around a shared centre, and lets mouse clicks through to
 * what lies below.
 */
#include "views/PlayHead.h"

#include <cmath>

namespace UI
{

PlayHead::PlayHead (int top, int line, int triangle)
    : triangleTop (top), lineTop (line), triangleHeight (triangle)
{
    setInterceptsMouseClicks (false, false);
}

void PlayHead::paint (juce::Graphics& g)
{
    const auto centre = std::floor ((float)getWidth() * 0.5f);
    // Half the side of an equilateral triangle: a height of 12 gives about 6.9.
    const auto halfBase = (float)triangleHeight / std::sqrt (3.0f);

    g.setColour (juce::Colours::white);
    g.fillRect (juce::Rectangle<float> (centre, (float)lineTop, 1.0f, (float)(getHeight() - lineTop)));

    juce::Path triangle;
    triangle.addTriangle (centre - halfBase, (float)triangleTop, centre + halfBase, (float)triangleTop,
                          centre, (float)(triangleTop + triangleHeight));
    g.fillPath (triangle);
}

} // namespace UI
