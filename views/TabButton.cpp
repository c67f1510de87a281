/*
 * Draws a project tab from two labels and a close cross on top of the base tab button, and turns
 * presses into tab selection. The base class places the cross and gives the text area; resized()
 * fits the title into it and updateModifiedMarker() puts the marker behind the title. The base's
 * button text is the source of the name: painting copies it into the title label, and the marker's
 * place is measured from it.
 */
#include "views/TabButton.h"

#include "foundation/fonts/ApplicationFonts.h"
#include "ui/Palette.h"
#include "views/ViewConstants.h"

#include <cmath>

namespace UI
{

namespace
{
constexpr float titleFontHeight = 14.0f;
constexpr float markerFontHeight = 17.0f;
constexpr juce::uint32 inactiveText = palette::inactiveTabText;
const juce::String modifiedMarker ("*");

void setUpLabel (juce::Label& label, const juce::String& text, float fontHeight)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (ApplicationFonts::getArialFont().withHeight (fontHeight));
    label.setColour (juce::Label::textColourId, juce::Colour (palette::lightText));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setMinimumHorizontalScale (1.0f);
    // Otherwise the labels would catch the press and mouseDown() would not run for the tab.
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

TabButton::TabButton (const juce::String& name, juce::TabbedButtonBar& bar) : juce::TabBarButton (name, bar)
{
    setUpLabel (titleLabel, name, titleFontHeight);
    titleLabel.setLookAndFeel (&croppedLookAndFeel);
    addAndMakeVisible (titleLabel);

    setUpLabel (modifiedLabel, modifiedMarker, markerFontHeight);
    modifiedLabel.setBorderSize (
        {1, 0, 1, 0}); // the marker's narrow box holds the mark, not the usual margins
    addChildComponent (modifiedLabel);

    auto cross = std::make_unique<TabCloseButton>();
    closeButton = cross.get();
    closeListener =
        std::make_unique<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> (*closeButton, *this);
    // The base now owns the cross and lays the tab out at once, which calls resized(); closeButton
    // must be set before that.
    setExtraComponent (cross.release(), juce::TabBarButton::beforeText);

    setTooltip (name);
}

TabButton::~TabButton()
{
    titleLabel.setLookAndFeel (nullptr);
}

void TabButton::setTextColour (juce::Colour colour)
{
    titleLabel.setColour (juce::Label::textColourId, colour);
    modifiedLabel.setColour (juce::Label::textColourId, colour);
}

void TabButton::setActive (bool active)
{
    isActive = active;
    setTextColour (juce::Colour (active ? palette::lightText : inactiveText));
}

void TabButton::showCloseButton (bool shouldShow)
{
    closeButton->setShown (shouldShow);
}

void TabButton::setModified (bool isModified)
{
    modified = isModified;
    updateModifiedMarker();
}

void TabButton::updateModifiedMarker()
{
    modifiedLabel.setVisible (modified);

    const auto area = getTextArea();
    const auto titleWidth = (int)std::ceil (titleLabel.getFont().getStringWidthFloat (getButtonText()));
    // The marker follows the name by 5 pixels unless that would pass the title's end. In an area
    // 130 wide a name of 40 gives 45; a name of 200 is held at 130 - 15 - 10 = 105.
    const auto offset =
        juce::jmin (titleWidth + markerGap, area.getWidth() - modifiedMarkerWidth - titleEndMargin);
    modifiedLabel.setBounds (area.getX() + offset, area.getY(), modifiedMarkerWidth, area.getHeight());

    setTooltip (getButtonText());
}

void TabButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::TabBarButton::mouseEnter (e);
    showCloseButton (true);
}

void TabButton::mouseExit (const juce::MouseEvent& e)
{
    juce::TabBarButton::mouseExit (e);
    showCloseButton (false);
}

void TabButton::mouseDown (const juce::MouseEvent& e)
{
    juce::TabBarButton::mouseDown (e);
    getTabbedButtonBar().setCurrentTabIndex (getIndex(), true);
}

void TabButton::resized()
{
    // The base positions the cross first, as its width and the text area are read next.
    juce::TabBarButton::resized();

    const auto area = getTextArea();
    const auto x = closeButton->getWidth();
    const auto width = juce::jmax (area.getRight() - x, 0);
    titleLabel.setBounds (x, area.getY(), juce::jmax (width - modifiedMarkerWidth - titleEndMargin, 0),
                          area.getHeight());

    updateModifiedMarker();
}

void TabButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.fillAll (juce::Colour (getToggleState() ? palette::panel : palette::background));
    // A renamed tab reaches the label here; setting the same text again does not repaint, so
    // painting does not trigger itself.
    titleLabel.setText (getButtonText(), juce::dontSendNotification);
}

int TabButton::getBestTabLength (int)
{
    return tabLength;
}

void TabButton::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}

} // namespace UI
