#pragma once

#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "ui/Palette.h"
#include "views/TabButton.h"
#include "views/TabButtonAdd.h"
#include "views/TabButtonHome.h"
#include "views/TabComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace UI
{

/** The project tabs along the bottom of the main window: the home tab, one tab
    per open project in the order of the root's "projects", and the "+" tab.

    It mirrors the root's "projects" and "crt_project" and turns the user's
    clicks into writes to the root, leaving itself out of the notification:
    pressing a project tab writes its index to "crt_project", releasing the
    mouse on the home tab writes -1, releasing it on a close cross appends the
    project to "projects_to_close" (the model controller asks about unsaved
    changes and closes), and the "+" tab invokes the import command. When a
    project's separation finishes, a "Completed" bubble shows above its tab.

    The tab contents have no height: a tab's TabComponent only holds its
    project's data. Message thread only.
*/
class BottomControlView : public juce::TabbedComponent,
                          public juce::ChangeListener,
                          public KovraValueTreeListener
{
public:
    static constexpr juce::uint32 tabColour = palette::grey;
    static constexpr juce::uint32 bubbleColour = palette::selectedBlue;
    static constexpr int bubbleFadeOutMs = 150;
    static constexpr int bubbleShownMs = 5000;

    explicit BottomControlView (KovraValueTree rootHandle);
    ~BottomControlView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;
    juce::TabBarButton* createTabButton (const juce::String& tabName, int tabIndex) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void attachTo (KovraValueTree handle) override;

    /** Adds the tab of a project just before the "+" tab. */
    void addProjectTab (int projectIndex);

    /** The tab index of a project's tab, or -1. */
    int findProjectTab (int projectIndex) const;

    /** Removes a tab; when it was the current one, its neighbour becomes current. */
    void removeProjectTab (int tabIndex);

    /** Shows the home page: "crt_project" := -1, the home tab current, no project tab active. */
    void showHomeTab();

    /** The bubble's text for a finished separation: its type's name, a blank and "Completed", translated. */
    static juce::String completionText (int separationType);

    /** Asks for an import through the shared command manager, as a direct invocation. */
    void requestImport();

    /** The project tab's content, or null for the home and "+" tabs. */
    TabComponent* getTabComponent (int tabIndex) const;

    /** The project tab's button, or null for the home and "+" tabs. */
    TabButton* getProjectTabButton (int tabIndex) const;

    TabButtonHome* getHomeButton() const noexcept { return homeButton.getComponent(); }
    TabButtonAdd* getAddButton() const noexcept { return addButton.getComponent(); }
    juce::BubbleMessageComponent& getCompletionBubble() noexcept { return *completionBubble; }

private:
    juce::ValueTree rootTree() const { return rootListener.getNode(); }

    /** Chooses the tab of the project "crt_project" names: the home tab for -1. */
    void followCurrentProject();

    void updateProjectTabs();
    void showCompletion (const juce::ValueTree& projectNode);
    void requestClose (int tabIndex);
    void refreshTab (int tabIndex);
    bool isProjectTab (int tabIndex) const noexcept;

    std::unique_ptr<juce::BubbleMessageComponent> completionBubble;
    juce::Component::SafePointer<TabButtonHome> homeButton;
    juce::Component::SafePointer<TabButtonAdd> addButton;
    juce::ColourGradient background;

    // Last, so that it goes first: no callback reaches a half-destroyed view.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> rootListener{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomControlView)
};

} // namespace UI
