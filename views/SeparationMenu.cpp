/*
 * Keeps a column of items in step with the model tree, with entries as the record of which project
 * and type is listed. Changes below the root arrive in propertyChanged, which picks a path by
 * property: a pending list adds and removes entries, engine values update the matching item, and a
 * new name goes to the project's items. entries and lines have equal lengths after each update,
 * and resized relies on that. cancelAll works in the other direction: it writes requests to the
 * project nodes and leaves the removal of items to the pending list.
 */
#include "views/SeparationMenu.h"

#include "foundation/tree/Identifiers.h"

namespace UI
{

SeparationMenu::SeparationMenu (KovraValueTree rootHandle) : KovraValueTreeListener (rootHandle)
{
    JUCE_ASSERT_MESSAGE_THREAD
    attachTo (rootHandle);
}

SeparationMenu::~SeparationMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD
}

// A listener on the root hears changes in the nodes below it, so the projects need none of their
// own. engineTree is kept apart because followEngine reads from it and propertyChanged recognises
// the engine by it.
void SeparationMenu::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    rootListener.attach (handle.tree);
    engineTree = KovraValueTree::getChild (handle, ids::engine);
}

void SeparationMenu::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (property == ids::pendingSeparation)
        followPendingSeparations (changed);

    // These properties can change one at a time, so followEngine reads all four again whichever of
    // them was reported.
    if (KovraValueTree::isSameType (changed, engineTree) &&
        (property == ids::progression || property == ids::projectId || property == ids::separationTypeUid ||
         property == ids::state))
        followEngine();

    if (property == ids::projectName)
        renameProject (changed);
}

// Makes the item a visible child and returns its entry; followPendingSeparations puts the entry
// into the list together with a line. The item lives on the heap, so the pointer the parent
// component holds stays good when entries moves its elements.
SeparationMenu::Entry SeparationMenu::createItem (const juce::ValueTree& projectNode, int separationType)
{
    const auto projectIndex = KovraValueTree::getInt (projectNode, ids::projectId);
    auto item = std::make_unique<SeparationMenuItem> (
        KovraValueTree::withIndexPrefix (valueTree, projectIndex),
        KovraValueTree::getString (projectNode, ids::projectName), separationType);
    addAndMakeVisible (*item);
    return {projectIndex, separationType, std::move (item)};
}

// Works in two passes: the first marks entries that are still pending and appends new ones, the
// second removes this project's unmarked entries. With types 2 and 5 listed and {5, 7} arriving, 5
// stays, 7 is appended and 2 goes. An empty list removes all of the project's items.
void SeparationMenu::followPendingSeparations (const juce::ValueTree& projectNode)
{
    const auto types = KovraValueTree::getIntArray (projectNode, ids::pendingSeparation);
    const auto project = KovraValueTree::getInt (projectNode, ids::projectId);
    std::vector<bool> kept (entries.size(), false);

    for (const auto type : types)
    {
        // The search includes entries added earlier in this loop, so a type named twice gets one
        // item.
        const auto found = std::find_if (entries.begin(), entries.end(),
                                         [project, type] (const Entry& e)
                                         { return e.projectIndex == project && e.separationType == type; });

        if (found != entries.end())
        {
            kept[(size_t)std::distance (entries.begin(), found)] = true;
            continue;
        }

        entries.push_back (createItem (projectNode, type));
        // kept must grow with entries, since the second pass reads both by the same index.
        kept.push_back (true);
        lines.push_back (std::make_unique<LineSeparation> ((float)lineThickness));
        addAndMakeVisible (*lines.back());
    }

    // Only this project's entries go; each takes the last line with it.
    for (auto i = (int)entries.size(); --i >= 0;)
    {
        if (entries[(size_t)i].projectIndex != project || kept[(size_t)i])
            continue;

        // Running from the end, an erase shifts just the entries already checked, so kept still
        // matches the lower indexes.
        entries.erase (entries.begin() + i);
        lines.pop_back();
    }

    fitHeight();
}

// A job that has no entry changes nothing here.
void SeparationMenu::followEngine()
{
    const auto progression = KovraValueTree::getDouble (engineTree, ids::progression);
    const auto project = KovraValueTree::getInt (engineTree, ids::projectId);
    const auto type = KovraValueTree::getInt (engineTree, ids::separationTypeUid);
    const auto state = KovraValueTree::getInt (engineTree, ids::state);

    for (auto& entry : entries)
    {
        if (entry.projectIndex == project && entry.separationType == type)
        {
            entry.item->setProgress (progression);
            entry.item->setJobState (state);
        }
    }
}

void SeparationMenu::renameProject (const juce::ValueTree& projectNode)
{
    const auto name = KovraValueTree::getString (projectNode, ids::projectName);
    const auto project = KovraValueTree::getInt (projectNode, ids::projectId);

    for (auto& entry : entries)
        if (entry.projectIndex == project)
            entry.item->setProjectName (name);
}

void SeparationMenu::cancelAll()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The pairs are taken first: each cancel destroys its item, and a project that does not take the
    // request must not keep this loop going.
    std::vector<std::pair<int, int>> pairs;

    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        pairs.emplace_back (entry->projectIndex, entry->separationType);

    for (const auto& [project, type] : pairs)
    {
        // The node is looked up from the root for each pair, because the entry itself may be gone
        // by now.
        const auto node =
            KovraValueTree::getChild (KovraValueTree::withIndexPrefix (valueTree, project), ids::project);
        SeparationMenuItem::requestCancel (node, type, this);
    }
}

// setSize leads to resized when the size changes. If one type replaces another, the height stays
// at 67, and without the direct call the new item would get no bounds.
void SeparationMenu::fitHeight()
{
    const auto height = (int)entries.size() * entryHeight;

    if (height != getHeight())
        setSize (getWidth(), height);
    else
        resized();
}

void SeparationMenu::resized()
{
    const auto width = (float)getWidth();

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.alignContent = juce::FlexBox::AlignContent::center;
    box.alignItems = juce::FlexBox::AlignItems::center;
    box.justifyContent = juce::FlexBox::JustifyContent::center;

    // Three items take 3 * 65 + 2 * 2 = 199 of the 201 pixels that fitHeight gives, so centring
    // leaves one pixel above and one below. The minimum height stops an item from shrinking
    // although its flex shrink is 1.
    for (size_t k = 0; k < entries.size(); ++k)
    {
        const auto itemHeight = (float)SeparationMenuItem::itemHeight;
        box.items.add (juce::FlexItem (*entries[k].item)
                           .withWidth (width)
                           .withHeight (itemHeight)
                           .withMinHeight (itemHeight)
                           .withMaxHeight (itemHeight)
                           .withFlex (0.0f, 1.0f));

        // Line 0 is never placed: the lines sit between the items.
        if (k + 1 < entries.size())
            box.items.add (juce::FlexItem (*lines[k + 1])
                               .withWidth (width)
                               .withHeight ((float)lineThickness)
                               .withFlex (0.0f, 1.0f));
    }

    box.performLayout (getLocalBounds());
}

} // namespace UI
