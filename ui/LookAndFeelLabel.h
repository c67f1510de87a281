#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** A label drawn as a rounded box: the transport bar's time display. */
class LookAndFeelLabel : public juce::LookAndFeel_V4
{
public:
    LookAndFeelLabel() = default;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    static constexpr float cornerSize = 6.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelLabel)
};

} // namespace UI
