#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "ui/Palette.h"
#include "views/LineSeparation.h"
#include "views/SeparationMenu.h"

#include <juce_analytics/juce_analytics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

namespace UI
{

/** The separation menu: a popup listing the separations still to be done for all open projects.

    Top to bottom: a header that sums up what the separation engine does, a
    line, the scrolling list (SeparationMenu), a line and "Cancel All". The
    main component owns it, places it above the separation panel's menu
    button and keeps it hidden until that button shows it. A mouse press
    anywhere in the program outside it hides it; it then sends a change
    message, so that the panel turns its button off. Message thread only.
*/
class SeparationMenuView : public juce::Component,
                           public KovraValueTreeListener,
                           public juce::ChangeBroadcaster
{
public:
    static constexpr int width = 500;
    static constexpr int height = 230;
    static constexpr juce::uint32 cancelAllColour = palette::panel;
    static constexpr juce::uint32 cancelAllOutline = palette::frame;

    explicit SeparationMenuView (KovraValueTree rootHandle);
    ~SeparationMenuView() override;

    /** Follows the root's "engine" node for the header. */
    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    /** Every mouse press in the program's windows: one outside the visible popup hides it. */
    void mouseDown (const juce::MouseEvent& event) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label& getHeaderLabel() noexcept { return *headerLabel; }
    SeparationMenu& getSeparationList() noexcept { return *separationList; }
    juce::Viewport& getViewport() noexcept { return *viewport; }
    juce::TextButton& getCancelAllButton() noexcept { return *cancelAllButton; }

private:
    /** "Cancel All" at its usual width, wider where a translation needs it to keep its margins. */
    float cancelAllButtonWidth() const;

    juce::ValueTree engineTree() const { return engineListener.getNode(); }

    void showEngineSummary();

    std::vector<std::unique_ptr<LineSeparation>> lines;
    std::unique_ptr<juce::Label> headerLabel;
    std::unique_ptr<SeparationMenu> separationList;
    std::unique_ptr<juce::Viewport> viewport;
    std::unique_ptr<juce::TextButton> cancelAllButton;
    std::unique_ptr<juce::ButtonTracker> cancelAllTracker;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> engineListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeparationMenuView)
};

} // namespace UI
