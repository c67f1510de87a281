#include "views/TrackControlPanelView.h"

#include "foundation/fonts/ApplicationFonts.h"
#include "views/ViewConstants.h"

namespace UI
{

namespace
{
constexpr juce::uint32 buttonOnColour = 0xffd6d8dc;
} // namespace

TrackControlPanelView::TrackControlPanelView (KovraValueTree handle, const juce::String& title)
    : KovraValueTreeListener (std::move (handle))
{
    JUCE_ASSERT_MESSAGE_THREAD

    setUpLabel (nameLabel, title);
    addAndMakeVisible (nameLabel);
    setOpaque (true);
}

TrackControlPanelView::~TrackControlPanelView() = default;

void TrackControlPanelView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (view_constants::darkBackground));
    g.setColour (juce::Colour (view_constants::frameColour));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void TrackControlPanelView::resized()
{
    nameLabel.setBounds (getLocalBounds());
}

void TrackControlPanelView::setTextButtonColours (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (view_constants::panelColour));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (buttonOnColour));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (view_constants::darkBackground));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (view_constants::lightText));
    button.setColour (juce::ComboBox::outlineColourId, juce::Colour (view_constants::frameColour));
}

void TrackControlPanelView::setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (getApplicationFont().withHeight (labelFontHeight));
    label.setMinimumHorizontalScale (1.0f);
}

void TrackControlPanelView::write (juce::ValueTree node, const juce::Identifier& property,
                                   const juce::var& value)
{
    if (node.isValid())
        node.setPropertyExcludingListener (this, property, value, nullptr);
}

} // namespace UI
