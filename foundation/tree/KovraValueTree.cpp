/*
 * Finds, creates and reads nodes of a shared model tree in which a node's type name also says
 * which project, separation or stem it belongs to. Handles build those names by stacking prefixes,
 * and lookup and creation join prefix and kind in the same way, so a node is found again only
 * through a handle with the prefix it was made with. Reads go through one strict check that
 * throws, while the setters do nothing on an invalid node. Writes pass no undo manager, so they
 * cannot be undone.
 */
#include "foundation/tree/KovraValueTree.h"

#include <cstring>

namespace
{
// setPointer and getPointer both work with sizeof (void*), which this pins to the documented 8
// bytes.
static_assert (sizeof (void*) == 8, "pointer properties are stored as 8-byte blocks");

// The newest level goes in front and the result keeps its closing "_": index 1 on an empty prefix
// gives "1_", then index 3 gives "3_1_", ready for a kind to follow.
juce::Identifier prefixed (const juce::String& text, const juce::Identifier& oldPrefix)
{
    return text + "_" + oldPrefix.toString();
}

/** The property's value after the checks every getter shares: the node exists, the property is set,
    and its var is of the wanted form. */
template <typename IsForm>
const juce::var& checkedProperty (const juce::ValueTree& tree, const juce::Identifier& property,
                                  IsForm isForm)
{
    // The reference returned below points into the node's own property, so it must be used before
    // that property is changed or removed.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    if (! tree.isValid())
        throw KovraValueTreeException ("Node is not valid : " + tree.getType().toString(), tree);

    const auto* value = tree.getPropertyPointer (property);

    if (value == nullptr)
        throw KovraValueTreeException ("No such property : " + property.toString(), tree);

    // The form is compared without conversion: a property set to the int 1 fails getDouble, and
    // one loaded from XML as text fails getInt.
    if (! isForm (*value))
        throw KovraValueTreeException ("Property type error on : " + property.toString(), tree);

    return *value;
}

bool isArray (const juce::var& v)
{
    return v.isArray();
}

// Checks the array first and then every element, so one wrong element throws and no partial result
// gets out. An empty array gives an empty result.
template <typename Result, typename IsElementForm>
Result checkedArray (const juce::ValueTree& tree, const juce::Identifier& property,
                     IsElementForm isElementForm)
{
    const auto& value = checkedProperty (tree, property, isArray);
    Result result;

    for (const auto& element : *value.getArray())
    {
        if (! isElementForm (element))
            throw KovraValueTreeException ("Property vector type error on : " + property.toString(), tree);

        result.add (element);
    }

    return result;
}

// Each int becomes a var of int form, which is what the element check in getIntArray accepts.
juce::var toArrayVar (const juce::Array<int>& values)
{
    juce::Array<juce::var> elements;
    elements.ensureStorageAllocated (values.size());

    for (auto v : values)
        elements.add (v);

    return elements;
}
} // namespace

KovraValueTree::KovraValueTree (juce::ValueTree node) : tree (std::move (node)) {}

KovraValueTree::KovraValueTree (juce::Identifier namePrefix, juce::ValueTree node)
    : prefix (std::move (namePrefix)), tree (std::move (node))
{
}

KovraValueTree KovraValueTree::withIndexPrefix (const KovraValueTree& handle, int index)
{
    return {prefixed (juce::String (index), handle.prefix), handle.tree};
}

KovraValueTree KovraValueTree::withNamePrefix (const KovraValueTree& handle, juce::String text)
{
    return {prefixed (text, handle.prefix), handle.tree};
}

juce::ValueTree KovraValueTree::getChild (const KovraValueTree& handle, const juce::Identifier& kind)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    // With prefix "3_1_" and kind "separation" without its closing "_", this looks for
    // "3_1_separation"; the search covers the whole subtree, not just direct children.
    const auto type = handle.prefix.toString() + kind.toString();
    auto found = findDescendant (handle.tree, type);

    if (! found.isValid())
        throw KovraValueTreeException ("Unable to find valid child with name : " + type, handle.tree);

    return found;
}

juce::ValueTree KovraValueTree::findDescendant (const juce::ValueTree& tree, const juce::Identifier& type)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    auto direct = tree.getChildWithName (type);

    if (direct.isValid())
        return direct;

    // Each child's subtree is searched to the bottom before the next child's, so a deep match
    // under the first child wins over a shallower one under the second.
    for (const auto& child : tree)
    {
        auto deeper = findDescendant (child, type);

        if (deeper.isValid())
            return deeper;
    }

    return {};
}

juce::ValueTree KovraValueTree::createChild (const juce::Identifier& kind, const KovraValueTree& parent)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    juce::ValueTree child (parent.prefix.toString() + kind.toString());

    // Without a valid parent the new node is returned unattached. The temporary ValueTree is a
    // second reference to the same node, needed because appendChild cannot be called on a const
    // tree.
    if (parent.tree.isValid())
        juce::ValueTree (parent.tree).appendChild (child, nullptr);

    return child;
}

void KovraValueTree::removeFromParent (juce::ValueTree node)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    auto parent = node.getParent();

    // A root or an invalid node has no parent, and the call then does nothing.
    if (parent.isValid())
        parent.removeChild (node, nullptr);
}

bool KovraValueTree::isSameType (const juce::ValueTree& a, const juce::ValueTree& b)
{
    return a.getType() == b.getType();
}

// This is a plain substring test: "1_project" is also found in "11_project".
bool KovraValueTree::typeContains (const juce::ValueTree& tree, const juce::String& text)
{
    return tree.getType().toString().contains (text);
}

bool KovraValueTree::getBool (const juce::ValueTree& tree, const juce::Identifier& property)
{
    return checkedProperty (tree, property, [] (const juce::var& v) { return v.isBool(); });
}

int KovraValueTree::getInt (const juce::ValueTree& tree, const juce::Identifier& property)
{
    return checkedProperty (tree, property, [] (const juce::var& v) { return v.isInt(); });
}

double KovraValueTree::getDouble (const juce::ValueTree& tree, const juce::Identifier& property)
{
    return checkedProperty (tree, property, [] (const juce::var& v) { return v.isDouble(); });
}

juce::String KovraValueTree::getString (const juce::ValueTree& tree, const juce::Identifier& property)
{
    return checkedProperty (tree, property, [] (const juce::var& v) { return v.isString(); });
}

juce::Array<int> KovraValueTree::getIntArray (const juce::ValueTree& tree, const juce::Identifier& property)
{
    return checkedArray<juce::Array<int>> (tree, property, [] (const juce::var& v) { return v.isInt(); });
}

juce::StringArray KovraValueTree::getStringArray (const juce::ValueTree& tree,
                                                  const juce::Identifier& property)
{
    return checkedArray<juce::StringArray> (tree, property, [] (const juce::var& v) { return v.isString(); });
}

void* KovraValueTree::getPointer (const juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto& value =
        checkedProperty (tree, property, [] (const juce::var& v) { return v.isBinaryData(); });
    const auto* block = value.getBinaryData();

    // Checked before the copy, so memcpy never reads past a shorter block.
    if (block->getSize() != sizeof (void*))
        throw KovraValueTreeException ("Property size error on : " + property.toString(), tree);

    // Copying the bytes avoids relying on the block's alignment. A stored null comes back as
    // nullptr without an exception, and the object's type is not recorded, so the caller must cast
    // to the type that was written.
    void* pointer = nullptr;
    std::memcpy (&pointer, block->getData(), sizeof (pointer));
    return pointer;
}

void KovraValueTree::setIntArray (juce::ValueTree tree, const juce::Identifier& property,
                                  const juce::Array<int>& values)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    // Writing values equal to the stored array notifies no listener, as ValueTree reports only
    // real changes.
    if (tree.isValid())
        tree.setProperty (property, toArrayVar (values), nullptr);
}

void KovraValueTree::setIntArrayExcludingListener (juce::ValueTree tree, juce::ValueTree::Listener* writer,
                                                   const juce::Identifier& property,
                                                   const juce::Array<int>& values)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    if (tree.isValid())
        tree.setPropertyExcludingListener (writer, property, toArrayVar (values), nullptr);
}

void KovraValueTree::setPointer (juce::ValueTree tree, const juce::Identifier& property, void* object)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    // Takes the address of the parameter, so the block holds the pointer's own bytes and not the
    // object's. The value means something only within this process.
    if (tree.isValid())
        tree.setProperty (property, juce::var (juce::MemoryBlock (&object, sizeof (object))), nullptr);
}

void KovraValueTree::Listener::valueTreePropertyChanged (juce::ValueTree& changed,
                                                         const juce::Identifier& property)
{
    // The copy is another reference to the same node, not a clone: property writes through it
    // reach the tree, while reassigning it leaves the caller's variable alone.
    juce::ValueTree copy (changed);
    propertyChanged (copy, property);
}

// Empty defaults here and in attachTo let a derived class override just the one it needs.
void KovraValueTree::Listener::propertyChanged (juce::ValueTree&, const juce::Identifier&) {}

void KovraValueTree::Listener::attachTo (KovraValueTree) {}
