#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "views/LineSeparation.h"
#include "views/SeparationMenuItem.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

namespace UI
{

/** The list inside the separation menu: one item per separation waiting or running, for all projects.

    It follows the whole model tree from its root: a project's
    "pending_separation" makes and removes that project's items (in order of
    creation, one per project and type, with a separator line between items),
    the engine's reports move the item of the job being worked on, and a
    project's new name renames its items. It grows by 67 pixels per item;
    the menu sets its width. Message thread only.
*/
class SeparationMenu : public juce::Component, public KovraValueTreeListener
{
public:
    static constexpr int lineThickness = 2;
    static constexpr int entryHeight = SeparationMenuItem::itemHeight + lineThickness;

    struct Entry
    {
        int projectIndex;
        int separationType;
        std::unique_ptr<SeparationMenuItem> item;
    };

    explicit SeparationMenu (KovraValueTree rootHandle);
    ~SeparationMenu() override;

    void attachTo (KovraValueTree handle) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    /** Makes the item of a project node's separation type and lists it. */
    Entry createItem (const juce::ValueTree& projectNode, int separationType);

    /** Asks every listed separation's project to cancel it, the last listed first. */
    void cancelAll();

    void resized() override;

    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    int getNumLines() const noexcept { return (int)lines.size(); }

private:
    juce::ValueTree listenedTree() const { return rootListener.getNode(); }

    void followPendingSeparations (const juce::ValueTree& projectNode);
    void followEngine();
    void renameProject (const juce::ValueTree& projectNode);
    void fitHeight();

    juce::ValueTree engineTree;
    std::vector<Entry> entries;
    std::vector<std::unique_ptr<LineSeparation>> lines;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> rootListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeparationMenu)
};

} // namespace UI
