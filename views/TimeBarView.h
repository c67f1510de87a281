#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "ui/Palette.h"
#include "views/VisibleRange.h"

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{

/** The time ruler along the top of the time strip: labelled ticks in its
    upper half and finer ticks below, spaced by the visible seconds.

    It follows the transport node's "end_time". Until the track has a length
    it draws only its background and outline. Message thread only.
*/
class TimeBarView : public juce::Component, public KovraValueTreeListener
{
public:
    static constexpr juce::uint32 rulerColour = palette::ruler;
    static constexpr juce::uint32 labelColour = palette::rulerLabel;
    static constexpr float labelFontHeight = 14.0f;

    /** One row of the tick table: up to how many seconds per 800 px it serves, and its steps. */
    struct TickRow
    {
        float threshold;
        float minorStep;
        float majorStep;
    };

    static constexpr std::array<TickRow, 17> tickTable{{{0.025f, 0.0025f, 0.001f},
                                                        {0.05f, 0.01f, 0.025f},
                                                        {0.1f, 0.01f, 0.05f},
                                                        {0.25f, 0.025f, 0.1f},
                                                        {0.5f, 0.05f, 0.1f},
                                                        {1.0f, 0.1f, 0.5f},
                                                        {2.0f, 0.25f, 1.0f},
                                                        {5.0f, 0.5f, 1.0f},
                                                        {10.0f, 1.0f, 2.0f},
                                                        {20.0f, 1.0f, 5.0f},
                                                        {30.0f, 1.0f, 5.0f},
                                                        {60.0f, 5.0f, 15.0f},
                                                        {120.0f, 15.0f, 30.0f},
                                                        {300.0f, 10.0f, 30.0f},
                                                        {600.0f, 30.0f, 120.0f},
                                                        {1200.0f, 60.0f, 300.0f},
                                                        {3600.0f, 300.0f, 900.0f}}};

    /** Follows the transport node of the root under the handle. */
    explicit TimeBarView (KovraValueTree handle);

    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void setVisibleRange (double start, double end);
    void paint (juce::Graphics& g) override;

    /** The row that serves that many visible seconds per 800 px: the first whose threshold is
        at least that, else the last. */
    static const TickRow& chooseRow (double secondsPer800Pixels);

    /** A tick's label: "hh:mm:ss" from one hour on, "mm:ss" before. */
    static juce::String formatTickLabel (double seconds);

    /** The row the last paint used. */
    const TickRow& getCurrentRow() const noexcept { return *currentRow; }

private:
    juce::ValueTree transportNode() const { return transportListener.getNode(); }

    void paintTicks (juce::Graphics& g, int width, int height);

    const TickRow* currentRow = &tickTable.front();
    VisibleRange range;
    double trackLength = 0.0;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> transportListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeBarView)
};

} // namespace UI
