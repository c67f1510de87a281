#pragma once

#include "foundation/dialogs/StatusView.h"

#include <functional>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace UI
{

/** One message dialog: a modal window, launched without waiting, around a StatusView.

    When the user closes it, the callback hears 1 for the first button and 0 for
    the second, the close button or the escape key, and the dialog then
    broadcasts its id so that its owner can let it go on a later message.
*/
class StatusDialog : public juce::ActionBroadcaster
{
public:
    StatusDialog (const juce::String& title, const juce::String& message, const juce::String& detail,
                  std::function<void (int)> callback, const juce::String& firstButtonText,
                  bool showSecondButton, const juce::String& secondButtonText, int id,
                  DetailMarkup markup = DetailMarkup::plainText);

    /** Closes a window that is still open, without calling back: a dialog taken
        down on purpose is not a failure to report. */
    ~StatusDialog() override;

    /** Opens a window on a fresh view; from another thread the call is posted to the message thread. */
    void show();

    /** Ends one showing: reports a dialog that has gone, else calls back and broadcasts the id. */
    static void handleDialogClose (int result, StatusDialog* dialog);

    void setMessage (const juce::String& message, const juce::String& detail);
    void setFirstButtonText (const juce::String& text);
    void setSecondButton (bool visible, const juce::String& text);
    void setCallback (std::function<void (int)> newCallback);
    void bringToFront();

    /** The window is centred on this component while it exists, else on the screen. */
    void setComponentToCentreAround (juce::Component* component);

    int getId() const noexcept { return id; }
    const juce::String& getTitle() const noexcept { return title; }
    bool isOpen() const noexcept { return window != nullptr && ! closed; }
    StatusView* getView() const noexcept { return view.get(); }
    juce::DialogWindow* getWindow() const noexcept { return window.getComponent(); }

private:
    void closeWindowWithoutCallback();

    juce::Component::SafePointer<juce::DialogWindow> window;
    std::unique_ptr<StatusView> view;
    juce::String title;
    juce::String message;
    juce::String detail;
    std::function<void (int)> callback;
    juce::String firstButtonText;
    bool showSecondButton;
    juce::String secondButtonText;
    int id;
    DetailMarkup markup;
    juce::Component::SafePointer<juce::Component> centreAround;
    std::shared_ptr<bool> windowDismissed;
    bool closed = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StatusDialog)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusDialog)
};

} // namespace UI
