/*
 * Keeps a row of tabs in step with the root of the value tree: home first, a tab for each listed
 * project, "+" last. Changes in the tree come in through propertyChanged, which adds, removes or
 * selects tabs. What the user does goes the other way: a tab's selection or change message becomes
 * a command or a write to the root that names this view as the listener to leave out. Closing is
 * only requested here; the tab goes once the project leaves the list.
 */
#include "views/BottomControlView.h"

#include "foundation/commands/CommandIDs.h"
#include "foundation/tree/Identifiers.h"
#include "service/Separation.h"
#include "ui/Palette.h"
#include "views/ViewConstants.h"

namespace UI
{

namespace
{
using namespace view_constants;
} // namespace

BottomControlView::BottomControlView (KovraValueTree rootHandle)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtBottom), KovraValueTreeListener (rootHandle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Tabs keep their length; what does not fit goes into the framework's overflow menu.
    getTabbedButtonBar().setMinimumTabScaleFactor (1.0);

    // addTab calls createTabButton, which builds the two special buttons only while one of the
    // pointers below is still null. Both tabs must therefore be added before the pointers are set,
    // after which each new tab gets a project button.
    addTab (TabButtonHome::tabName, juce::Colour (tabColour), nullptr, false);
    addTab (TabButtonAdd::tabName, juce::Colour (tabColour), nullptr, false);
    homeButton = dynamic_cast<TabButtonHome*> (getTabbedButtonBar().getTabButton (0));
    addButton = dynamic_cast<TabButtonAdd*> (getTabbedButtonBar().getTabButton (1));
    setCurrentTabIndex (0, true);

    completionBubble = std::make_unique<juce::BubbleMessageComponent> (bubbleFadeOutMs);
    completionBubble->setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (bubbleColour));
    completionBubble->setAllowedPlacement (juce::BubbleComponent::above);
    // A window of its own that the window manager neither lists nor focuses.
    completionBubble->addToDesktop (juce::ComponentPeer::windowIsTemporary |
                                    juce::ComponentPeer::windowIgnoresKeyPresses);

    // Comes last, as it adds project tabs, which need both buttons known and "+" in place to go
    // before.
    attachTo (rootHandle);
}

BottomControlView::~BottomControlView()
{
    JUCE_ASSERT_MESSAGE_THREAD

    clearTabs();
    homeButton = nullptr;
    addButton = nullptr;
    completionBubble.reset();
}

void BottomControlView::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    rootListener.attach (handle.tree);

    for (const auto index : KovraValueTree::getIntArray (rootTree(), ids::projects))
        addProjectTab (index);

    followCurrentProject();
}

void BottomControlView::followCurrentProject()
{
    const auto current = KovraValueTree::getInt (rootTree(), ids::crtProject);

    // -1 stands for the home page; a project without a tab leaves the selection as it is.
    if (current == -1)
        showHomeTab();
    else if (const auto tab = findProjectTab (current); tab != -1)
        setCurrentTabIndex (tab, true);
}

juce::TabBarButton* BottomControlView::createTabButton (const juce::String& tabName, int)
{
    auto& bar = getTabbedButtonBar();

    if (homeButton != nullptr && addButton != nullptr)
    {
        auto* button = new TabButton (tabName, bar);
        button->addChangeListener (this);
        return button;
    }

    // The broadcasters go with their tabs, and their registrations with them.
    if (tabName == TabButtonHome::tabName)
    {
        auto* button = new TabButtonHome (bar);
        button->addChangeListener (this);
        return button;
    }

    if (tabName == TabButtonAdd::tabName)
    {
        auto* button = new TabButtonAdd (bar);
        button->addChangeListener (this);
        return button;
    }

    return nullptr;
}

bool BottomControlView::isProjectTab (int tabIndex) const noexcept
{
    // Home is at 0 and "+" at the end: five tabs give projects 1 to 3, and two tabs give an empty
    // range.
    return tabIndex >= 1 && tabIndex <= getNumTabs() - 2;
}

TabComponent* BottomControlView::getTabComponent (int tabIndex) const
{
    return isProjectTab (tabIndex) ? dynamic_cast<TabComponent*> (getTabContentComponent (tabIndex))
                                   : nullptr;
}

TabButton* BottomControlView::getProjectTabButton (int tabIndex) const
{
    return isProjectTab (tabIndex) ? dynamic_cast<TabButton*> (getTabbedButtonBar().getTabButton (tabIndex))
                                   : nullptr;
}

void BottomControlView::addProjectTab (int projectIndex)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto content = std::make_unique<TabComponent> (KovraValueTree::withIndexPrefix (valueTree, projectIndex),
                                                   projectIndex);
    content->addChangeListener (this);

    const auto name = content->getProjectName();
    const auto modified = content->isModified();
    // Inserting at getNumTabs() - 1 keeps "+" last: with home, one project and "+", the new tab
    // goes to 2 and "+" moves to 3. The count is then 4, so getNumTabs() - 2 finds the new button.
    // The true lets the tabbed component delete the released content with its tab.
    addTab (name, juce::Colour (tabColour), content.release(), true, getNumTabs() - 1);

    if (auto* button = getProjectTabButton (getNumTabs() - 2))
        button->setModified (modified);

    for (auto* child : getTabbedButtonBar().getChildren())
        child->setWantsKeyboardFocus (false);
}

int BottomControlView::findProjectTab (int projectIndex) const
{
    for (int i = 1; i <= getNumTabs() - 2; ++i)
        if (auto* content = getTabComponent (i);
            content != nullptr && content->getProjectIndex() == projectIndex)
            return i;

    return -1;
}

void BottomControlView::removeProjectTab (int tabIndex)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto wasCurrent = getCurrentTabIndex() == tabIndex;
    removeTab (tabIndex);

    // After a removal the same index holds the next project, if there is one. Otherwise the left
    // neighbour is chosen: with home, two projects and "+", removing tab 2 leaves three tabs and
    // min(1, 2) selects 1. Removing the sole project selects 0, home.
    if (wasCurrent)
        setCurrentTabIndex (juce::jmin (getNumTabs() - 2, tabIndex), true);
}

// Writes the property and clears the project buttons' active marks itself, because
// currentTabChanged does neither for the home tab.
void BottomControlView::showHomeTab()
{
    JUCE_ASSERT_MESSAGE_THREAD

    rootTree().setPropertyExcludingListener (this, ids::crtProject, -1, nullptr);
    setCurrentTabIndex (0, false);

    for (int i = 1; i <= getNumTabs() - 2; ++i)
        if (auto* button = getProjectTabButton (i))
            button->setActive (false);
}

void BottomControlView::requestImport()
{
    juce::ApplicationCommandTarget::InvocationInfo info (CommandIDs::importAudioFile);
    info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::direct;
    // The true runs the command asynchronously, once the current tab callback has returned.
    juce::SharedResourcePointer<juce::ApplicationCommandManager>()->invoke (info, true);
}

void BottomControlView::currentTabChanged (int newCurrentTabIndex, const juce::String&)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* content = getTabComponent (newCurrentTabIndex);
        content != nullptr && content->getProjectIndex() != -1)
    {
        // Leaving this view out keeps propertyChanged from selecting again a tab that is already
        // current.
        rootTree().setPropertyExcludingListener (this, ids::crtProject, content->getProjectIndex(), nullptr);

        for (int i = 1; i <= getNumTabs() - 2; ++i)
            if (auto* button = getProjectTabButton (i))
                button->setActive (i == newCurrentTabIndex);
    }
    else if (newCurrentTabIndex >= 0 && addButton != nullptr &&
             getTabbedButtonBar().getTabButton (newCurrentTabIndex) == addButton.getComponent())
    {
        // Chosen from the overflow menu, where the "+" tab is an entry like the others.
        requestImport();
    }
}

void BottomControlView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (int i = 1; i <= getNumTabs() - 2; ++i)
    {
        // A button's message asks to close its project; one from the content has its name and
        // modified state read again. The cast is needed because the bar returns a TabBarButton,
        // which is no ChangeBroadcaster by itself.
        if (source == dynamic_cast<juce::ChangeBroadcaster*> (getTabbedButtonBar().getTabButton (i)))
        {
            // Closing may remove the tab at once and shift the indices, so the loop must not go
            // on.
            requestClose (i);
            return;
        }

        if (source == getTabComponent (i))
        {
            refreshTab (i);
            return;
        }
    }

    if (homeButton != nullptr && source == homeButton.getComponent())
        showHomeTab();
    else if (addButton != nullptr && source == addButton.getComponent())
        requestImport();
}

void BottomControlView::requestClose (int tabIndex)
{
    auto* content = getTabComponent (tabIndex);

    if (content == nullptr)
        return;

    auto listed = KovraValueTree::getIntArray (rootTree(), ids::projectsToClose);

    // A project already waiting to be closed is not listed again, so a repeated request writes
    // nothing.
    if (listed.contains (content->getProjectIndex()))
        return;

    // The model controller may close the project inside this write, taking the tab with it.
    listed.add (content->getProjectIndex());
    KovraValueTree::setIntArrayExcludingListener (rootTree(), this, ids::projectsToClose, listed);
}

void BottomControlView::refreshTab (int tabIndex)
{
    auto* content = getTabComponent (tabIndex);
    auto* button = getProjectTabButton (tabIndex);

    if (content == nullptr || button == nullptr)
        return;

    if (getTabNames()[tabIndex] != content->getProjectName())
    {
        setTabName (tabIndex, content->getProjectName());
        getTabbedButtonBar().resized();
    }

    button->setModified (content->isModified());
}

void BottomControlView::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (KovraValueTree::isSameType (changed, rootTree()))
    {
        if (property == ids::projects)
        {
            updateProjectTabs();
        }
        else if (property == ids::crtProject)
        {
            followCurrentProject();
        }
        else if (property == ids::projectsToClose)
        {
            for (int i = 1; i <= getNumTabs() - 2; ++i)
                if (auto* button = getProjectTabButton (i))
                    button->showCloseButton (false);
        }
    }

    // Outside the check for the root, since showCompletion reads this property and the project id
    // from the changed node itself.
    if (property == ids::separationCreated)
        showCompletion (changed);
}

void BottomControlView::updateProjectTabs()
{
    const auto listed = KovraValueTree::getIntArray (rootTree(), ids::projects);
    auto toAdd = listed;

    // The index moves on only past a tab that stays. With tabs for projects 4 and 7 and a new list
    // of 7 and 9, tab 1 goes, 7 slides into its place and is struck from toAdd, and 9 is then
    // added before "+". Tabs that stay keep their order, whatever the order of the list.
    for (int i = 1; i < getNumTabs() - 1;)
    {
        const auto* content = getTabComponent (i);
        const auto index = content != nullptr ? content->getProjectIndex() : -1;

        if (! listed.contains (index))
        {
            removeProjectTab (i);
            continue;
        }

        toAdd.removeFirstMatchingValue (index);
        ++i;
    }

    for (const auto index : toAdd)
        addProjectTab (index);
}

void BottomControlView::showCompletion (const juce::ValueTree& projectNode)
{
    const auto type = KovraValueTree::getInt (projectNode, ids::separationCreated);
    const auto project = KovraValueTree::getInt (projectNode, ids::projectId);
    const auto tab = findProjectTab (project);

    if (tab == -1)
        return;

    juce::AttributedString text;
    text.append (completionText (type), juce::Colour (palette::lightText));
    // The false keeps the bubble from deleting itself after use, since completionBubble owns it
    // and shows it again; the true lets a click dismiss it.
    completionBubble->showAt (getTabbedButtonBar().getTabButton (tab), text, bubbleShownMs, true, false);
}

juce::String BottomControlView::completionText (int separationType)
{
    // The table holds the English names; they are translated where they are shown.
    return juce::translate (separations::getSeparationName (separationType)) + " " +
           juce::translate ("Completed");
}

void BottomControlView::paint (juce::Graphics& g)
{
    g.setGradientFill (background);
    g.fillAll();
}

void BottomControlView::resized()
{
    juce::TabbedComponent::resized();
    // Rebuilt at each resize because the gradient ends at the current height; paint only fills
    // with it.
    background = juce::ColourGradient::vertical (juce::Colour (palette::panel), 0.0f,
                                                 juce::Colour (palette::background), (float)getHeight());
}

} // namespace UI
