#pragma once

#include <type_traits>
#include <utility>

/** Keeps one listener registered with one broadcaster for as long as it lives.

    Works with anything that has addListener (Listener*) and removeListener
    (Listener*) (value trees, buttons, sliders), the change broadcasters'
    addChangeListener and removeChangeListener, or the components'
    addComponentListener and removeComponentListener. The
    registration is undone by the destructor, so adding and removing cannot
    drift apart when a class grows. attach() moves the registration to another
    broadcaster; a listener made without a broadcaster is attached later (a
    view that finds its node only once it is built).

    The broadcaster is held by address: declare it before the scoped listener,
    so it is still there when the listener goes. A value tree member is a
    handle: attach to the member, then do not assign another tree to it.
*/
template <typename Broadcaster, typename Listener>
class ScopedListener
{
public:
    explicit ScopedListener (Listener& listenerToRegister) noexcept : listener (listenerToRegister) {}

    ScopedListener (Broadcaster& source, Listener& listenerToRegister) : listener (listenerToRegister)
    {
        attach (source);
    }

    ~ScopedListener() { detach(); }

    ScopedListener (const ScopedListener&) = delete;
    ScopedListener& operator= (const ScopedListener&) = delete;

    /** Registers with the broadcaster, leaving the previous one first. */
    void attach (Broadcaster& source)
    {
        detach();
        broadcaster = &source;

        if constexpr (usesChangeListeners)
            broadcaster->addChangeListener (&listener);
        else if constexpr (usesComponentListeners)
            broadcaster->addComponentListener (&listener);
        else
            broadcaster->addListener (&listener);
    }

    void detach()
    {
        if (broadcaster == nullptr)
            return;

        if constexpr (usesChangeListeners)
            broadcaster->removeChangeListener (&listener);
        else if constexpr (usesComponentListeners)
            broadcaster->removeComponentListener (&listener);
        else
            broadcaster->removeListener (&listener);

        broadcaster = nullptr;
    }

    bool isAttached() const noexcept { return broadcaster != nullptr; }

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

    Listener& listener;
    Broadcaster* broadcaster = nullptr;
};
