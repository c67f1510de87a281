/*
 * Drives the typed access layer over juce::ValueTree and the listener bases that hear its changes.
 * Values go in through plain setProperty or the class's own writers and come back through getters
 * that throw when the stored form differs, so failures are compared as whole exception texts.
 * Handles pair a tree with a prefix: the prefix is built outwards level by level, then joined to a
 * bare name to create or find a node. The listener tests depend on juce sending a change on a node
 * to the listeners of its parents too.
 */
#include <gtest/gtest.h>

#include "foundation/tree/Identifiers.h"
#include "foundation/tree/KovraValueTree.h"
#include "foundation/tree/KovraValueTreeListener.h"

namespace
{
// Turns a throw into comparable text. A read that succeeds gives "no exception", so a getter that
// is too lenient shows up as a readable mismatch. Other exception types are not caught here and
// fail the test themselves.
juce::String failureOf (const std::function<void()>& read)
{
    try
    {
        read();
    }
    catch (const KovraValueTreeException& e)
    {
        return e.what();
    }
    return "no exception";
}

// Goes through juce::Array so that the var is of array type even for an empty list; a default-made
// var would be void and not an array.
juce::var arrayOf (std::initializer_list<juce::var> elements)
{
    return juce::Array<juce::var> (elements);
}

/** Records every change it hears. */
struct RecordingListener final : public KovraValueTree::Listener
{
    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
    {
        // Uses the type of the node that changed, not of the node listened to. A listener on the
        // root therefore records a write to its child as, for example, "0_project.file".
        heard.push_back (changed.getType().toString() + "." + property.toString());
    }

    std::vector<juce::String> heard;
};
} // namespace

TEST (KovraValueTree, GettersAcceptOnlyTheExactForm)
{
    juce::ValueTree node ("2_project");
    const juce::Identifier p ("p");
    const juce::String prefix = "KovraValueTreeException : 2_project : ";

    // Gives the last case a block of 4 bytes: the right kind of value for a pointer but the wrong
    // length, which has an error text of its own.
    int four = 4;
    struct Case
    {
        const char* what;
        juce::var stored;
        std::function<void()> read;
        juce::String expected;
    };

    // Each value here is one that juce::var would convert without complaint or that looks close
    // enough, such as 2.0 or an int64 of 2 read as int. The getters go by the stored type and not
    // by whether the value would fit. A wrong element inside an array gets the "vector type" text,
    // a wrong outer type the plain one.
    const Case cases[] = {
        {"int 1 as bool", 1, [&] { KovraValueTree::getBool (node, p); }, "Property type error on : p"},
        {"double 2.0 as int", 2.0, [&] { KovraValueTree::getInt (node, p); }, "Property type error on : p"},
        {"int64 as int", (juce::int64)2, [&] { KovraValueTree::getInt (node, p); },
         "Property type error on : p"},
        {"bool as int", true, [&] { KovraValueTree::getInt (node, p); }, "Property type error on : p"},
        {"string \"3\" as int", "3", [&] { KovraValueTree::getInt (node, p); }, "Property type error on : p"},
        {"int 4 as double", 4, [&] { KovraValueTree::getDouble (node, p); }, "Property type error on : p"},
        {"int as string", 4, [&] { KovraValueTree::getString (node, p); }, "Property type error on : p"},
        {"int as int array", 4, [&] { KovraValueTree::getIntArray (node, p); }, "Property type error on : p"},
        {"double among ints", arrayOf ({1, 2.5, 3}), [&] { KovraValueTree::getIntArray (node, p); },
         "Property vector type error on : p"},
        {"int among strings", arrayOf ({"a", 1}), [&] { KovraValueTree::getStringArray (node, p); },
         "Property vector type error on : p"},
        {"string as pointer", "x", [&] { KovraValueTree::getPointer (node, p); },
         "Property type error on : p"},
        {"4-byte block as pointer", juce::var (juce::MemoryBlock (&four, 4)),
         [&] { KovraValueTree::getPointer (node, p); }, "Property size error on : p"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The lambdas hold the node by reference, so each read sees the value stored just before
        // it. One property is overwritten for every case.
        node.setProperty (p, c.stored, nullptr);
        EXPECT_EQ (failureOf (c.read), prefix + c.expected);
    }

    // A property that was never set is told apart from one of the wrong type.
    EXPECT_EQ (failureOf ([&] { KovraValueTree::getInt (node, ids::projectId); }),
               "KovraValueTreeException : 2_project : No such property : project_id");
    // An invalid node has no type to name, which leaves the gap between the first two colons. The
    // property asked for is not named either.
    EXPECT_EQ (failureOf ([] { KovraValueTree::getBool (juce::ValueTree(), ids::solo); }),
               "KovraValueTreeException :  : Node is not valid : ");
}

TEST (KovraValueTree, ValuesRoundTripInTheirOwnForm)
{
    juce::ValueTree node ("0_3_2_stem_track");
    node.setProperty (ids::solo, true, nullptr);
    node.setProperty (ids::type, 3, nullptr);
    node.setProperty (ids::gain, 0.5, nullptr);
    node.setProperty (ids::trackName, "Drums", nullptr);
    node.setProperty (ids::pathToOpen, arrayOf ({"/a b.wav", "/c.flac"}), nullptr);
    // An empty array is still an array, so the int getter accepts it: there is no element whose
    // type could be wrong.
    node.setProperty (ids::projects, arrayOf ({}), nullptr);
    KovraValueTree::setIntArray (node, ids::pendingSeparation, {4, 0, 2});

    // Only the address of this variable is stored and compared; nothing reads through it. It has
    // to stay alive only as far as the comparison needs a distinct address.
    double owner = 0.0;
    KovraValueTree::setPointer (node, ids::file, &owner);

    EXPECT_TRUE (KovraValueTree::getBool (node, ids::solo));
    EXPECT_EQ (KovraValueTree::getInt (node, ids::type), 3);
    EXPECT_EQ (KovraValueTree::getDouble (node, ids::gain), 0.5);
    EXPECT_EQ (KovraValueTree::getString (node, ids::trackName), "Drums");
    EXPECT_EQ (KovraValueTree::getStringArray (node, ids::pathToOpen),
               juce::StringArray ("/a b.wav", "/c.flac"));
    EXPECT_TRUE (KovraValueTree::getIntArray (node, ids::projects).isEmpty());
    EXPECT_EQ (KovraValueTree::getIntArray (node, ids::pendingSeparation), juce::Array<int> (4, 0, 2));
    EXPECT_EQ (KovraValueTree::getPointer (node, ids::file), &owner);
    // The block holds the address itself, 8 bytes, and not the double it points to. This
    // expectation ties the test to 64-bit builds.
    EXPECT_EQ (node[ids::file].getBinaryData()->getSize(), 8u);
}

TEST (KovraValueTree, PrefixesBuildTheTypesOfEachLevel)
{
    const KovraValueTree root (juce::ValueTree (ids::root));
    // Each step puts its index in front of the prefix it was given: "2_", then "3_2_", then
    // "0_3_2_". The innermost level therefore comes first in a node type.
    const auto project = KovraValueTree::withIndexPrefix (root, 2);
    const auto separation = KovraValueTree::withIndexPrefix (project, 3);
    const auto stem = KovraValueTree::withIndexPrefix (separation, 0);

    EXPECT_TRUE (root.prefix.isNull());
    EXPECT_EQ (project.prefix.toString(), "2_");
    EXPECT_EQ (stem.prefix.toString(), "0_3_2_");
    // A negative index is written out like any other and is not refused.
    EXPECT_EQ (KovraValueTree::withIndexPrefix (root, -1).prefix.toString(), "-1_");
    EXPECT_EQ (KovraValueTree::withNamePrefix (root, "x").prefix.toString(), "x_");
    EXPECT_EQ (KovraValueTree::withNamePrefix (project, "3").prefix, separation.prefix);
    // Adding a prefix changes only the handle. It still points at the root, and no node has been
    // created or looked up so far.
    EXPECT_EQ (stem.tree, root.tree);

    const auto projectNode = KovraValueTree::createChild (ids::project, project);
    // The earlier project handle still points at the root, so a child made through it would land
    // beside the project. A handle on the new node starts without a prefix and needs the 2 again
    // before the 3 to give "3_2_separation" below "2_project".
    const auto projectHandle = KovraValueTree::withIndexPrefix (KovraValueTree (projectNode), 2);
    const auto separationNode =
        KovraValueTree::createChild (ids::separation, KovraValueTree::withIndexPrefix (projectHandle, 3));
    EXPECT_EQ (separationNode.getType().toString(), "3_2_separation");
    EXPECT_EQ (separationNode.getParent(), projectNode);

    EXPECT_EQ (projectNode.getType().toString(), "2_project");
    EXPECT_EQ (projectNode.getParent(), root.tree);
    EXPECT_EQ (KovraValueTree::createChild ("transport_player", root).getType().toString(),
               "transport_player");

    // Without a valid parent the node is still created with its full type, but it is attached to
    // nothing.
    const auto loose =
        KovraValueTree::createChild ("stem_track", KovraValueTree::withIndexPrefix (juce::ValueTree(), 1));
    EXPECT_EQ (loose.getType().toString(), "1_stem_track");
    EXPECT_FALSE (loose.getParent().isValid());

    KovraValueTree::removeFromParent (projectNode);
    EXPECT_FALSE (projectNode.getParent().isValid());
    // The child left is "transport_player". The separation went away with its project, and the
    // loose stem was never below the root.
    EXPECT_EQ (root.tree.getNumChildren(), 1);
    KovraValueTree::removeFromParent (projectNode); // no parent: nothing happens
}

TEST (KovraValueTree, ChildSearchPrefersNearerAndEarlierNodes)
{
    juce::ValueTree root (ids::root);
    juce::ValueTree first ("first"), second ("second"), deep ("deep");
    root.appendChild (first, nullptr);
    root.appendChild (second, nullptr);
    first.appendChild (deep, nullptr);

    juce::ValueTree twoDown ("2_project"), belowSecond ("2_project");
    // All the candidates share one type, so this property is what tells which of them the search
    // returned.
    twoDown.setProperty ("where", "two down", nullptr);
    belowSecond.setProperty ("where", "below second", nullptr);
    deep.appendChild (twoDown, nullptr);
    second.appendChild (belowSecond, nullptr);

    const auto handle = KovraValueTree::withIndexPrefix ({root}, 2);
    // The earlier child's subtree wins over a shallower match below a later child.
    EXPECT_EQ (KovraValueTree::getChild (handle, "project")["where"].toString(), "two down");

    juce::ValueTree direct ("2_project");
    direct.setProperty ("where", "direct", nullptr);
    // Appended last, yet it wins: a direct child of the searched node comes before anything
    // deeper, whatever the order of the children.
    root.appendChild (direct, nullptr);
    EXPECT_EQ (KovraValueTree::getChild (handle, "project")["where"].toString(), "direct");

    EXPECT_FALSE (KovraValueTree::findDescendant (twoDown, "2_project").isValid()); // never itself
    // The text names the node where the search began and the full type looked for, prefix
    // included.
    EXPECT_EQ (
        failureOf ([&]
                   { KovraValueTree::getChild (KovraValueTree::withIndexPrefix ({root}, 7), "project"); }),
        "KovraValueTreeException : root : Unable to find valid child with name : 7_project");
}

TEST (KovraValueTree, TypeTests)
{
    const juce::ValueTree project ("3_project"), other ("3_project"), separation ("0_3_separation");
    EXPECT_TRUE (KovraValueTree::isSameType (project, other));
    EXPECT_FALSE (KovraValueTree::isSameType (project, separation));
    // Two invalid trees both have an empty type and so count as the same. A caller that needs a
    // real node must check validity separately.
    EXPECT_TRUE (KovraValueTree::isSameType (juce::ValueTree(), juce::ValueTree()));
    EXPECT_TRUE (KovraValueTree::typeContains (separation, "separation"));
    // The type of a nested node carries the index of its parent, the 3 here, but not the parent's
    // name.
    EXPECT_FALSE (KovraValueTree::typeContains (separation, "project"));
    EXPECT_TRUE (KovraValueTree::typeContains (separation, ""));
}

TEST (KovraValueTree, ArrayWritesTellListenersOfChangesOnly)
{
    juce::ValueTree root (ids::root), project ("0_project");
    root.appendChild (project, nullptr);

    RecordingListener onRoot, writer;
    // One listener sits on the parent and one on the node written to, so a change to the project
    // should reach both unless one is excluded.
    root.addListener (&onRoot);
    project.addListener (&writer);

    KovraValueTree::setIntArray (project, ids::pendingSeparation, {1, 2});
    EXPECT_EQ (onRoot.heard, std::vector<juce::String>{"0_project.pending_separation"});
    EXPECT_EQ (writer.heard, std::vector<juce::String>{"0_project.pending_separation"});

    KovraValueTree::setIntArray (project, ids::pendingSeparation, {1, 2}); // same value: nobody told
    KovraValueTree::setIntArrayExcludingListener (project, &writer, ids::pendingSeparation, {1, 2});
    EXPECT_EQ (onRoot.heard.size(), 1u);

    // A new value, so the root hears it and its count goes from 1 to 2, while the excluded writer
    // stays at 1.
    KovraValueTree::setIntArrayExcludingListener (project, &writer, ids::separationToCreate, {3});
    EXPECT_EQ (onRoot.heard.size(), 2u);
    EXPECT_EQ (writer.heard.size(), 1u);

    // The root hears this write and the writer does not. The pointer write that follows excludes
    // nobody, so the writer ends with 2 entries, the last being "file"; a leaked project name
    // would make it 3.
    project.setPropertyExcludingListener (&writer, ids::projectName, "song", nullptr);
    KovraValueTree::setPointer (project, ids::file, &writer);
    EXPECT_EQ (onRoot.heard.back(), "0_project.file");
    EXPECT_EQ (writer.heard.back(), "0_project.file");
    EXPECT_EQ (writer.heard.size(), 2u);

    // Writers leave an invalid tree alone.
    KovraValueTree::setIntArray ({}, ids::projects, {1});
    KovraValueTree::setPointer ({}, ids::file, &writer);

    // The trees keep raw pointers to their listeners, and these are destroyed before the trees at
    // the end of the test.
    root.removeListener (&onRoot);
    project.removeListener (&writer);
}

TEST (KovraValueTree, ViewListenerKeepsItsHandleAndHearsItsNode)
{
    struct View final : public UI::KovraValueTreeListener
    {
        using KovraValueTreeListener::KovraValueTreeListener;
        // juce keeps a listener in the ValueTree object it was added to, not in the shared node.
        // Removal must go through the same member that attachTo used.
        ~View() override { valueTree.tree.removeListener (this); }

        void attachTo (KovraValueTree handle) override
        {
            // The member is set first and the listener added to it afterwards. Adding it to the
            // parameter would lose the registration when that copy dies on return.
            valueTree = handle;
            valueTree.tree.addListener (this);
        }

        void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override
        {
            // Changes of nodes below arrive here as well, so the type comparison picks out the
            // view's own node. The last node heard is kept either way.
            if (KovraValueTree::isSameType (changed, valueTree.tree))
                heard.add (property.toString());
            kept = changed;
        }

        juce::StringArray heard;
        juce::ValueTree kept;
    };

    juce::ValueTree transport (ids::transportPlayer), other ("engine");
    transport.appendChild (other, nullptr);
    View view (KovraValueTree{juce::ValueTree()});
    view.attachTo (KovraValueTree{transport});

    transport.setProperty (ids::looping, true, nullptr);
    other.setProperty (ids::working, true, nullptr); // a node below: heard, but not its own
    EXPECT_EQ (view.heard, juce::StringArray (ids::looping.toString()));
    // Shows that the engine's change did arrive and was left out of the heard list by the type
    // test, not by a missing callback.
    EXPECT_EQ (view.kept, other);
}
