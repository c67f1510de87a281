/*
 * Shows an embedded icon on a tab and turns a mouse release into a change message. The constructor
 * loads the icon, resized() scales it into the middle and paint() fills only the background, since
 * the icon paints itself as a child component.
 */
#include "views/TabButtonHome.h"

#include "ui/Palette.h"
#include "views/ViewConstants.h"

#include <BinaryData.h>

namespace UI
{

namespace
{
constexpr float iconShare = 0.45f;
} // namespace

TabButtonHome::TabButtonHome (juce::TabbedButtonBar& bar)
    : juce::TabBarButton (tabName, bar),
      icon (juce::Drawable::createFromImageData (BinaryData::icon_home_svg, BinaryData::icon_home_svgSize))
{
    // The loader returns null for data it cannot read as an image; the tab then works without an
    // icon.
    if (icon != nullptr)
    {
        // Lets the release reach the tab's mouseUp() when the pointer is over the icon.
        icon->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*icon);
    }

    setTooltip (juce::translate ("Home"));
}

void TabButtonHome::mouseUp (const juce::MouseEvent& e)
{
    juce::TabBarButton::mouseUp (e);
    sendChangeMessage();
}

void TabButtonHome::clicked (const juce::ModifierKeys&)
{
    // Selecting the home tab is the project tabs' decision, taken on the change message.
}

void TabButtonHome::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (getToggleState() ? palette::panel : palette::background));
}

void TabButtonHome::resized()
{
    const auto w = (int)((float)getWidth() * iconShare);
    const auto h = (int)((float)getHeight() * iconShare);

    // A tab under 3 px wide gives w = 0, and nothing can be scaled to fit an empty rectangle.
    if (icon != nullptr && w > 0 && h > 0)
        icon->setTransformToFit (
            juce::Rectangle<int> ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h).toFloat(),
            juce::RectanglePlacement::centred);
}

int TabButtonHome::getBestTabLength (int depth)
{
    return (int)(0.5 * getLookAndFeel().getTabButtonBestWidth (*this, depth) + 20.5);
}

} // namespace UI
