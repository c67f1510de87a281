/*
 * Paints a button in two layers, the look-and-feel's background and then the image.
 */
#include "ui/ImageButtonEdged.h"

namespace UI
{

ImageButtonEdged::ImageButtonEdged() : juce::ImageButton (juce::String()) {}

void ImageButtonEdged::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                    bool shouldDrawButtonAsDown)
{
    // The background must come first, or it would cover the image; both layers get the same
    // highlighted and down states.
    getLookAndFeel().drawButtonBackground (g, *this, findColour (juce::TextButton::buttonColourId),
                                           shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    juce::ImageButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

} // namespace UI
