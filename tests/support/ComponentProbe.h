#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test_support
{

/** The component drawn into an image of its own size, as it would be on screen. */
juce::Image snapshotOf (juce::Component& component);

/** How many pixels of the area have the colour, each channel within the tolerance. */
int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 0);

/** True when the pixel has the colour, each channel within the tolerance. */
bool hasColour (const juce::Image& image, int x, int y, juce::Colour colour, int tolerance = 0);

/** A left-button mouse event at a point of the component, to hand to its mouse callbacks. */
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<int> position);

} // namespace test_support
