#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <type_traits>
#include <utility>

/** Keeps one listener registered with one broadcaster for as long as it lives.

    Works with anything that has addListener (Listener*) and removeListener
    (Listener*) (value trees, buttons, sliders), the change broadcasters'
    addChangeListener and removeChangeListener, or the components'
    addComponentListener and removeComponentListener. The
    registration is undone by the destructor, so adding and removing cannot
    drift apart when a class grows. attach() moves the registration to another
    broadcaster in one call; a listener made without a broadcaster is attached
    later (a view that finds its node only once it is built).

    A value tree is followed through a handle of its own, which getNode()
    gives: the caller's handle may go or be given another node without taking
    the registration along. Any other broadcaster is held by address: declare
    it before the scoped listener, so it is still there when the listener goes.
    Declared after everything its listener's callbacks touch, the scoped
    listener goes first, and no callback reaches a half-destroyed owner.
*/
template <typename Broadcaster, typename Listener>
class ScopedListener
{
    static constexpr bool followsNode = std::is_same_v<Broadcaster, juce::ValueTree>;
    using Source = std::conditional_t<followsNode, const juce::ValueTree&, Broadcaster&>;

public:
    explicit ScopedListener (Listener& listenerToRegister) noexcept : listener (listenerToRegister) {}

    ScopedListener (Source source, Listener& listenerToRegister) : listener (listenerToRegister)
    {
        attach (source);
    }

    ~ScopedListener() { detach(); }

    ScopedListener (const ScopedListener&) = delete;
    ScopedListener& operator= (const ScopedListener&) = delete;

    /** Registers with the broadcaster, leaving the previous one first. */
    void attach (Source source)
    {
        detach();

        if constexpr (followsNode)
        {
            node = source;
            node.addListener (&listener);
        }
        else
        {
            broadcaster = &source;

            if constexpr (usesChangeListeners)
                broadcaster->addChangeListener (&listener);
            else if constexpr (usesComponentListeners)
                broadcaster->addComponentListener (&listener);
            else
                broadcaster->addListener (&listener);
        }

        attached = true;
    }

    void detach()
    {
        if (! attached)
            return;

        attached = false;

        if constexpr (followsNode)
        {
            // Let go first: a handle that still has listeners would take them to the next node.
            node.removeListener (&listener);
            node = {};
        }
        else
        {
            if constexpr (usesChangeListeners)
                broadcaster->removeChangeListener (&listener);
            else if constexpr (usesComponentListeners)
                broadcaster->removeComponentListener (&listener);
            else
                broadcaster->removeListener (&listener);

            broadcaster = nullptr;
        }
    }

    bool isAttached() const noexcept { return attached; }

    /** A handle on the node followed (an invalid tree while detached), for reading and writing;
        giving it another node leaves the registration where it is. */
    template <bool isNode = followsNode, typename = std::enable_if_t<isNode>>
    juce::ValueTree getNode() const noexcept
    {
        return node;
    }

private:
    template <typename B, typename = void>
    struct HasChangeListeners : std::false_type
    {
    };

    template <typename B>
    struct HasChangeListeners<
        B, std::void_t<decltype (std::declval<B&>().addChangeListener (std::declval<Listener*>()))>>
        : std::true_type
    {
    };

    template <typename B, typename = void>
    struct HasComponentListeners : std::false_type
    {
    };

    template <typename B>
    struct HasComponentListeners<
        B, std::void_t<decltype (std::declval<B&>().addComponentListener (std::declval<Listener*>()))>>
        : std::true_type
    {
    };

    // Chosen by the listener's type too: a button is a component, and takes both kinds.
    static constexpr bool usesChangeListeners = HasChangeListeners<Broadcaster>::value;
    static constexpr bool usesComponentListeners =
        ! usesChangeListeners && HasComponentListeners<Broadcaster>::value;

    struct NoNode
    {
    };

    Listener& listener;
    Broadcaster* broadcaster = nullptr;
    std::conditional_t<followsNode, juce::ValueTree, NoNode> node;
    bool attached = false;
};
