#pragma once

#include "views/CentralFrameView.h"
#include "views/HomePageSelector.h"

#include <juce_core/juce_core.h>

namespace test_support
{

/** What the home page area shows. */
enum class Overlay
{
    connecting, // "Welcome to", the animated logo and "connecting..."
    pageShown,  // the overlay gone, no animation
    failed      // the overlay with the still logo and the failure text, no animation
};

/** The state of the frame's overlay, as a user tells it apart. */
Overlay overlayOf (UI::CentralFrameView& frame);

/** Points the home page of this test build at an address for the lifetime of the object. */
class ScopedHomePage
{
public:
    explicit ScopedHomePage (const juce::String& address);
    ~ScopedHomePage();

    ScopedHomePage (const ScopedHomePage&) = delete;
    ScopedHomePage& operator= (const ScopedHomePage&) = delete;
};

/** A TCP port on 127.0.0.1 that accepts connections and never answers: a page that never finishes loading. */
class SilentServer
{
public:
    SilentServer();
    juce::String address (const juce::String& path = "/member") const;

    /** True once a client has connected (and is left waiting). */
    bool wasConnectedTo();

private:
    juce::StreamingSocket socket;
};

/** The frame's native web view; waits for the engine's start, which comes just after the frame's. */
custom::WebBrowserComponent::NativeWebBrowser& nativeBrowserOf (UI::CentralFrameView& frame);

/** Lets the frame's pending messages arrive, then runs one tick of its animation. */
void tick (UI::CentralFrameView& frame);

} // namespace test_support
