#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** A white rectangle of the selection at a fixed opacity: its body, the
    lines at its committed edges, or the stop marker. */
class SelectionRect : public juce::Component
{
public:
    explicit SelectionRect (float opacity);

    float getOpacity() const noexcept { return opacity; }
    void paint (juce::Graphics& g) override;

private:
    const float opacity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectionRect)
};

} // namespace UI
