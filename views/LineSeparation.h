#pragma once

#include "ui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** A horizontal separator: one line across the component's width, at half the thickness from its top. */
class LineSeparation : public juce::Component
{
public:
    static constexpr juce::uint32 lineColour = palette::frame;

    explicit LineSeparation (float lineThickness);

    void paint (juce::Graphics& g) override;

    float getThickness() const noexcept { return thickness; }

private:
    float thickness;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LineSeparation)
};

} // namespace UI
