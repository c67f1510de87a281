#pragma once

#include "foundation/tree/KovraValueTreeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** The control panel on the left of a track row: a 200 px strip with the
    track's name, on the dark background inside a frame.

    The derived panels add the controls of the original track and of a stem
    and lay them out; this base shows only the name and follows no node.
    Message thread only.
*/
class TrackControlPanelView : public juce::Component, public KovraValueTreeListener
{
public:
    static constexpr float labelFontHeight = 14.0f;

    TrackControlPanelView (KovraValueTree handle, const juce::String& title);
    ~TrackControlPanelView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label& getNameLabel() noexcept { return nameLabel; }

protected:
    /** The colours every text toggle of the panels shares (Source, Solo, Mute). */
    static void setTextButtonColours (juce::TextButton& button);

    /** A label in the panels' font that cuts a long text instead of squeezing it. */
    static void setUpLabel (juce::Label& label, const juce::String& text);

    /** Writes one property of the panel's node, the panel left out of the notification; a node
        that is not valid is left alone. */
    void write (juce::ValueTree node, const juce::Identifier& property, const juce::var& value);

    juce::Label nameLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackControlPanelView)
};

} // namespace UI
