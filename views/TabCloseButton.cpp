/*
 * Draws a small cross whose look follows the shown, hovered and pressed flags, and sends a change
 * message on a mouse release. The mouse handlers and setShown() only set flags and ask for a
 * repaint; paint() turns them into colours. The shapes are computed in resized(), which the
 * constructor's setSize() triggers.
 */
#include "views/TabCloseButton.h"

#include "ui/Palette.h"

namespace UI
{

namespace
{
constexpr juce::uint32 squareColour = palette::grey;
constexpr juce::uint32 crossColour = palette::closeCross;
constexpr juce::uint32 hoveredCrossColour = palette::hoveredCloseCross;
constexpr juce::uint32 pressedCrossColour = palette::pressedCloseCross;
constexpr float strokeWidth = 2.0f;
constexpr int crossInset = 2;
} // namespace

TabCloseButton::TabCloseButton() : creationTime (juce::Time::currentTimeMillis())
{
    setSize (width, height);
}

void TabCloseButton::setShown (bool shouldBeShown)
{
    shown = shouldBeShown;
    repaint();
}

void TabCloseButton::mouseEnter (const juce::MouseEvent&)
{
    shown = hovered = true;
    repaint();
}

void TabCloseButton::mouseExit (const juce::MouseEvent&)
{
    // Leaving the cross hides it too, so it stays hidden until setShown (true) or the next
    // mouseEnter().
    shown = hovered = false;
    repaint();
}

void TabCloseButton::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void TabCloseButton::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    // Listeners are called later from the message loop, so the repaint below runs before any of
    // them can react.
    sendChangeMessage();
    repaint();
}

void TabCloseButton::resized()
{
    // At 20 x 30, s is 10 and the square starts at (5, 10); the inset of 2 puts the cross between
    // (7, 12) and (13, 18).
    const auto s = getWidth() / 2;
    const auto x = s - s / 2;
    const auto y = getHeight() / 2 - s / 2;
    square = {x, y, s, s};

    const auto near = (float)crossInset;
    const auto far = (float)(s - crossInset);
    cross.clear();
    cross.startNewSubPath ((float)x + near, (float)y + near);
    cross.lineTo ((float)x + far, (float)y + far);
    cross.startNewSubPath ((float)x + near, (float)y + far);
    cross.lineTo ((float)x + far, (float)y + near);
}

void TabCloseButton::paint (juce::Graphics& g)
{
    // The age is tested only while painting: a cross made at 1000 ms draws nothing at 1099 and can
    // appear from 1100 on.
    if (! shown || juce::Time::currentTimeMillis() - creationTime < quietPeriodMs)
        return;

    g.setColour (hovered || pressed ? juce::Colour (squareColour) : juce::Colours::transparentBlack);
    g.fillRect (square);

    g.setColour (juce::Colour (pressed ? pressedCrossColour : hovered ? hoveredCrossColour : crossColour));
    g.strokePath (cross, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::rounded));
}

} // namespace UI
