/*
 * Draws a horizontal line centred at half its thickness, so a 2-pixel line covers 0 to 2.
 */
#include "views/LineSeparation.h"

namespace UI
{

LineSeparation::LineSeparation (float lineThickness) : thickness (lineThickness)
{
    setOpaque (true);
}

void LineSeparation::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (lineColour));
    g.drawLine (0.0f, thickness / 2.0f, (float)getWidth(), thickness / 2.0f, thickness);
}

} // namespace UI
