/*
 * Gives the track panels their common look, the name label and the way they write to a node.
 * Derived panels add their controls, replace the layout and send changes through write(), which
 * does not call the writing panel back.
 */
#include "views/TrackControlPanelView.h"

#include "foundation/fonts/ApplicationFonts.h"
#include "ui/Palette.h"
#include "views/ViewConstants.h"

namespace UI
{

namespace
{
constexpr juce::uint32 buttonOnColour = palette::silver;
} // namespace

TrackControlPanelView::TrackControlPanelView (KovraValueTree handle, const juce::String& title)
    : KovraValueTreeListener (std::move (handle))
{
    JUCE_ASSERT_MESSAGE_THREAD

    setUpLabel (nameLabel, title);
    addAndMakeVisible (nameLabel);
    // Holds because paint fills the whole area; JUCE then skips drawing what lies behind the
    // panel.
    setOpaque (true);
}

TrackControlPanelView::~TrackControlPanelView() = default;

void TrackControlPanelView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (palette::background));
    g.setColour (juce::Colour (palette::frame));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void TrackControlPanelView::resized()
{
    // The name gets the whole area unless a derived panel lays itself out.
    nameLabel.setBounds (getLocalBounds());
}

void TrackControlPanelView::setTextButtonColours (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (palette::panel));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (buttonOnColour));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (palette::background));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (palette::lightText));
    // JUCE's look and feel draws a text button's outline in the combo box outline colour.
    button.setColour (juce::ComboBox::outlineColourId, juce::Colour (palette::frame));
}

void TrackControlPanelView::setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (getApplicationFont().withHeight (labelFontHeight));
    label.setMinimumHorizontalScale (1.0f);
}

// The node is a handle to shared data, so the copy writes to the same tree. As this panel is not
// notified, the caller must update whatever else depends on the value. The null argument means no
// undo manager, so the change cannot be undone.
void TrackControlPanelView::write (juce::ValueTree node, const juce::Identifier& property,
                                   const juce::var& value)
{
    if (node.isValid())
        node.setPropertyExcludingListener (this, property, value, nullptr);
}

} // namespace UI
