/*
 * Draws button backgrounds and tick boxes with rounded shapes. A button's colour is first adjusted
 * for focus, enablement and mouse state, and then used for one of two outlines: a path with
 * selected corners for buttons joined to a neighbour, or a plain rounded rectangle. Tick boxes are
 * a ring, with a filled circle inside when ticked.
 */
#include "ui/LookAndFeelCorneredButton.h"

namespace UI
{

namespace
{
bool isDisabledHere (const juce::Component& component)
{
    const auto* parent = component.getParentComponent();
    return ! component.isEnabled() || (parent != nullptr && ! parent->isEnabled());
}
} // namespace

void LookAndFeelCorneredButton::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                      const juce::Colour& backgroundColour,
                                                      bool shouldDrawButtonAsHighlighted,
                                                      bool shouldDrawButtonAsDown)
{
    // Half a pixel inwards, so that the 1 px outline, centred on this edge, stays inside the
    // button.
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);

    // Focus, also that of a child component, raises the saturation; a disabled button is drawn at
    // half its alpha.
    auto baseColour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                          .withMultipliedAlpha (isDisabledHere (button) ? 0.5f : 1.0f);

    // Pressed takes precedence over highlighted, and contrasts more strongly.
    if (shouldDrawButtonAsDown)
        baseColour = baseColour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        baseColour = baseColour.contrasting (0.05f);

    const auto outline = button.findColour (juce::ComboBox::outlineColourId);

    if (button.isConnectedOnLeft() || button.isConnectedOnRight() || button.isConnectedOnTop() ||
        button.isConnectedOnBottom())
    {
        const auto left = button.isConnectedOnLeft();
        const auto right = button.isConnectedOnRight();
        const auto top = button.isConnectedOnTop();
        const auto bottom = button.isConnectedOnBottom();

        juce::Path path;
        // A corner is rounded only if neither of its two sides is connected. Connected on the left
        // only, the button has square left corners and round right ones.
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                  cornerSize, cornerSize, ! (left || top), ! (right || top),
                                  ! (left || bottom), ! (right || bottom));

        g.setColour (baseColour);
        g.fillPath (path);
        g.setColour (outline);
        g.strokePath (path, juce::PathStrokeType (1.0f));
        return;
    }

    g.setColour (baseColour);
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (outline);
    g.drawRoundedRectangle (bounds, cornerSize, 1.0f);
}

// A 20 by 20 box at (4, 4) gives a 10 by 10 mark at (9, 9).
juce::Rectangle<float> LookAndFeelCorneredButton::getTickMarkArea (float x, float y, float w, float h)
{
    const auto markWidth = w / 2.0f;
    const auto markHeight = h / 2.0f;
    return {(w - markWidth) / 2.0f + x, (h - markHeight) / 2.0f + y, markWidth, markHeight};
}

// The unnamed flags for enabled, highlighted and down have no effect on the drawing.
void LookAndFeelCorneredButton::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y,
                                             float w, float h, bool ticked, bool, bool, bool)
{
    // The ring has this colour whether or not the box is ticked; only the inner circle uses
    // tickColourId.
    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawEllipse (x, y, w, h, 1.0f);

    if (ticked)
    {
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        g.fillEllipse (getTickMarkArea (x, y, w, h));
    }
}

} // namespace UI
