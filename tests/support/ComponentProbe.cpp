/*
 * Helpers for checking how a component draws and reacts: one renders it to an image, two compare
 * pixels with an expected colour, and one builds a mouse event for its callbacks.
 */
#include "support/ComponentProbe.h"

#include <cstdlib>

namespace test_support
{

juce::Image snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), false);
}

bool hasColour (const juce::Image& image, int x, int y, juce::Colour colour, int tolerance)
{
    const auto pixel = image.getPixelAt (x, y);
    // The tolerance is inclusive and applies to each channel alone, alpha included: with 2, a
    // channel of 250 matches 252 but not 253.
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b)
    { return std::abs ((int)a - (int)b) <= tolerance; };

    return near (pixel.getRed(), colour.getRed()) && near (pixel.getGreen(), colour.getGreen()) &&
           near (pixel.getBlue(), colour.getBlue()) && near (pixel.getAlpha(), colour.getAlpha());
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    auto count = 0;
    // Pixels outside the image read as transparent and would match a transparent colour. An area
    // from x = -5, 10 wide, starts at 0 and keeps 5 columns.
    const auto clipped = area.getIntersection (image.getBounds());

    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (hasColour (image, x, y, colour, tolerance))
                ++count;

    return count;
}

juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<int> position)
{
    const auto now = juce::Time::getCurrentTime();
    const auto at = position.toFloat();

    // Position and time equal those of the mouse-down, with one click and no drag.
    return juce::MouseEvent (
        juce::Desktop::getInstance().getMainMouseSource(), at,
        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component,
        now, at, now, 1, false);
}

} // namespace test_support
