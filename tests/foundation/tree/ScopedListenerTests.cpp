/*
 * Checks that a scoped listener holds at most one registration at a time and gives it up on
 * moving, detaching or destruction. The tests write to a node or send a change message and count
 * the callbacks. Value trees are followed through a handle the scoped listener owns, other
 * broadcasters by address.
 */
#include <gtest/gtest.h>

#include "foundation/tree/ScopedListener.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace
{
using NodeListener = ScopedListener<juce::ValueTree, juce::ValueTree::Listener>;

struct CountingNodeListener final : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++calls; }
    int calls = 0;
};

struct CountingChangeListener final : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

/** How many callbacks one write to the node brings. */
int callsFromOneWrite (juce::ValueTree node, CountingNodeListener& counter)
{
    const auto before = counter.calls;
    // Adds 1 to the old value because juce sends nothing when a property is set to what it already
    // holds. The by-value handle is no obstacle: listeners on other handles to the same node are
    // told.
    node.setProperty ("value", (int)node.getProperty ("value", 0) + 1, nullptr);
    return counter.calls - before;
}
} // namespace

TEST (ScopedListener, FollowsTheNodeThroughAHandleOfItsOwn)
{
    juce::ValueTree first ("first"), second ("second");
    CountingNodeListener counter;
    NodeListener scoped{counter};

    {
        // The caller's handle goes, then is given another node: the registration stays where it was.
        juce::ValueTree member = first;
        scoped.attach (member);
        member = second;
    }

    EXPECT_EQ (callsFromOneWrite (first, counter), 1);
    EXPECT_EQ (callsFromOneWrite (second, counter), 0);
    EXPECT_EQ (scoped.getNode(), first);
}

TEST (ScopedListener, AttachingAgainMovesTheOneRegistrationAndDetachingEndsIt)
{
    juce::ValueTree first ("first"), second ("second");
    CountingNodeListener counter;
    // This constructor attaches at once, so the attach below is the second one to the same node. A
    // doubled registration would bring 2 callbacks.
    NodeListener scoped{first, counter};

    scoped.attach (first);
    EXPECT_EQ (callsFromOneWrite (first, counter), 1) << "attached twice to the same node";

    scoped.attach (second);
    EXPECT_EQ (callsFromOneWrite (first, counter), 0) << "the node left behind";
    EXPECT_EQ (callsFromOneWrite (second, counter), 1) << "the node moved to";

    scoped.detach();
    EXPECT_FALSE (scoped.isAttached());
    EXPECT_FALSE (scoped.getNode().isValid());
    EXPECT_EQ (callsFromOneWrite (second, counter), 0) << "after detaching";

    {
        // Lives only for this block, so its destructor alone has to end the registration.
        NodeListener leaving{second, counter};
    }

    EXPECT_EQ (callsFromOneWrite (second, counter), 0) << "after the scoped listener went";
}

TEST (ScopedListener, OtherBroadcastersAreFollowedByAddressAndLeftOnReattaching)
{
    // Declared before the scoped listener, so both broadcasters outlive the address it keeps.
    juce::ChangeBroadcaster first, second;
    CountingChangeListener counter;

    {
        ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> scoped{first, counter};
        scoped.attach (second);
        // The synchronous form calls listeners before it returns, so no message loop is needed to
        // see the count.
        first.sendSynchronousChangeMessage();
        EXPECT_EQ (counter.calls, 0);
        second.sendSynchronousChangeMessage();
        EXPECT_EQ (counter.calls, 1);
    }

    second.sendSynchronousChangeMessage();
    EXPECT_EQ (counter.calls, 1);
}
