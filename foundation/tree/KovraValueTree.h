#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "foundation/exceptions/KovraValueTreeException.h"

/** A handle on one node of the runtime model tree, with the name prefix of its level.

    Nodes of one kind occur many times (a node per project, per separation, per
    stem track); they are told apart by index prefixes in the node type itself:
    the project with index 1 is "1_project", its separation of type 3 is
    "3_1_separation", and that separation's first stem "0_3_1_stem_track". A
    handle carries the prefix of its level, so a child kind looked up or made
    through it gets the right type.

    The static getters read a property only when it is stored in exactly the
    expected form and raise KovraValueTreeException otherwise, so a property
    written in the wrong form shows up at its first read, not as a silently
    converted value. Message thread only, like the tree itself; a worker may
    read it while it holds the message-manager lock (the export job does).
*/
class KovraValueTree
{
public:
    class Listener;

    /** A handle with an empty prefix. */
    KovraValueTree (juce::ValueTree node);

    /** The same node, with the decimal index and "_" put in front of the prefix. */
    static KovraValueTree withIndexPrefix (const KovraValueTree& handle, int index);

    /** The same node, with the text and "_" put in front of the prefix. */
    static KovraValueTree withNamePrefix (const KovraValueTree& handle, juce::String text);

    /** The nearest descendant whose type is the handle's prefix followed by the kind;
        raises KovraValueTreeException when there is none. */
    static juce::ValueTree getChild (const KovraValueTree& handle, const juce::Identifier& kind);

    /** The descendant of the given type, direct children first, then depth by depth in child
        order; an invalid tree when nothing matches. The start node itself is never compared. */
    static juce::ValueTree findDescendant (const juce::ValueTree& tree, const juce::Identifier& type);

    /** Makes a node of type prefix + kind and appends it to the parent's node when that is valid. */
    static juce::ValueTree createChild (const juce::Identifier& kind, const KovraValueTree& parent);

    /** Unlinks the node from its parent; the node lives on while anything refers to it. */
    static void removeFromParent (juce::ValueTree node);

    /** True when both trees have the same type (two invalid trees count as the same). */
    static bool isSameType (const juce::ValueTree& a, const juce::ValueTree& b);

    /** True when the tree's type contains the text (always, for an empty text). */
    static bool typeContains (const juce::ValueTree& tree, const juce::String& text);

    static bool getBool (const juce::ValueTree& tree, const juce::Identifier& property);
    static int getInt (const juce::ValueTree& tree, const juce::Identifier& property);
    static double getDouble (const juce::ValueTree& tree, const juce::Identifier& property);
    static juce::String getString (const juce::ValueTree& tree, const juce::Identifier& property);
    static juce::Array<int> getIntArray (const juce::ValueTree& tree, const juce::Identifier& property);
    static juce::StringArray getStringArray (const juce::ValueTree& tree, const juce::Identifier& property);

    /** The object address stored as an 8-byte block; the property does not own the object. */
    static void* getPointer (const juce::ValueTree& tree, const juce::Identifier& property);

    /** Stores the ints as an array var; every listener of the node and its ancestors hears a change. */
    static void setIntArray (juce::ValueTree tree, const juce::Identifier& property,
                             const juce::Array<int>& values);

    /** As setIntArray, leaving out the writer so that its own write does not call it back. */
    static void setIntArrayExcludingListener (juce::ValueTree tree, juce::ValueTree::Listener* writer,
                                              const juce::Identifier& property,
                                              const juce::Array<int>& values);

    /** Stores the address as an 8-byte block; the writer keeps the object alive while it is set. */
    static void setPointer (juce::ValueTree tree, const juce::Identifier& property, void* object);

    /** Put in front of every child kind looked up or made through this handle; empty on the root. */
    juce::Identifier prefix;

    /** The node the handle stands on; shared, not owned. */
    juce::ValueTree tree;

private:
    KovraValueTree (juce::Identifier namePrefix, juce::ValueTree node);
};

/** Base of every model object and view that follows a node of the model tree.

    Registration stays with the derived class, through a ScopedListener on the
    tree it follows (foundation/tree/ScopedListener.h). Since a listener on a
    node hears every node below it too, each propertyChanged() override first
    checks that the changed node is its own (isSameType or a tree comparison)
    and ignores the rest.
*/
class KovraValueTree::Listener : public juce::ValueTree::Listener
{
public:
    ~Listener() override = default;

    /** Hands a copy of the changed tree on, so an override may keep it. */
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    /** A property of the followed node, or of a node below it, changed. */
    virtual void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property);

    /** Binds the listener to a node; views keep the handle and register themselves here. */
    virtual void attachTo (KovraValueTree handle);
};
