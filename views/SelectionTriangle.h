#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** A handle of the selection: a 10 x 10 right triangle in white, whose
    upright edge lies on the selection's edge; brighter while the mouse is
    over its grab zone. */
class SelectionTriangle : public juce::Component
{
public:
    explicit SelectionTriangle (bool isLeftSide);

    void setHighlighted (bool shouldHighlight) noexcept { highlighted = shouldHighlight; }
    bool isHighlighted() const noexcept { return highlighted; }
    void paint (juce::Graphics& g) override;

private:
    const bool leftSide;
    bool highlighted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectionTriangle)
};

} // namespace UI
