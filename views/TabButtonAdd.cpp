/*
 * Draws a plus sign on a tab and turns a mouse release into a change message. resized() builds the
 * sign as a path and paint() only strokes it. mouseUp() runs the framework's button handling
 * first; its click ends in the empty clicked(), so the tab bar's selection stays as it was.
 */
#include "views/TabButtonAdd.h"

#include "ui/Palette.h"
#include "views/ViewConstants.h"

namespace UI
{

namespace
{
constexpr juce::uint32 plusColour = palette::tabPlus;
constexpr float plusStroke = 1.7f;
constexpr float plusShare = 0.3f;
} // namespace

TabButtonAdd::TabButtonAdd (juce::TabbedButtonBar& bar) : juce::TabBarButton (tabName, bar)
{
    setTooltip (juce::translate (view_constants::importAudioFileText));
}

void TabButtonAdd::mouseUp (const juce::MouseEvent& e)
{
    juce::TabBarButton::mouseUp (e);
    sendChangeMessage();
}

void TabButtonAdd::clicked (const juce::ModifierKeys&)
{
    // The import is asked for on the change message; the tab itself is never selected by a click.
}

void TabButtonAdd::resized()
{
    // At 40 x 30, a is 12 and b is 9: the lines run from x 14 to 26 at y 15.5 and from y 20 to 11
    // at x 20.
    const auto a = (int)((float)getWidth() * plusShare);
    const auto b = (int)((float)getHeight() * plusShare);
    const auto x0 = getWidth() / 2 - a / 2;
    const auto y0 = getHeight() / 2 - b / 2;
    const auto xm = (float)(2 * x0 + a) * 0.5f;
    const auto ym = (float)(2 * y0 + b) * 0.5f;

    plus.clear();
    plus.startNewSubPath ((float)x0, ym);
    plus.lineTo ((float)(x0 + a), ym);
    plus.startNewSubPath (xm, (float)(y0 + b));
    plus.lineTo (xm, (float)y0);
}

void TabButtonAdd::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (palette::background));
    g.setColour (juce::Colour (plusColour));
    g.strokePath (plus, juce::PathStrokeType (plusStroke, juce::PathStrokeType::mitered,
                                              juce::PathStrokeType::rounded));
}

int TabButtonAdd::getBestTabLength (int depth)
{
    // Takes half the look and feel's width, rounded: 61 gives 31.
    return (int)(0.5 * getLookAndFeel().getTabButtonBestWidth (*this, depth) + 0.5);
}

} // namespace UI
