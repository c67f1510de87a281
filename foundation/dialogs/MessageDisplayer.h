#pragma once

#include "foundation/dialogs/StatusDialog.h"

#include <functional>
#include <map>
#include <memory>

namespace UI
{

/** Shows every question, warning and progress note of the program.

    Open dialogs are kept under small ids (0 to 99) so that a caller can update
    its own open dialog in place instead of stacking a new one. The table
    belongs to the message thread; calls from other threads are posted there.
*/
class MessageDisplayer : public juce::ActionListener, private juce::DeletedAtShutdown
{
public:
    static constexpr int maxDialogs = 100;

    MessageDisplayer();

    /** Closes every open dialog without calling back. */
    ~MessageDisplayer() override;

    /** Updates the open dialog under id, or opens a new one under the lowest
        free id. Gives the id used; -1 when every id is taken and for a call from
        another thread, which is posted and shown later. */
    int showMessage (int id, const juce::String& title, const juce::String& message,
                     const juce::String& detail, std::function<void (int)> callback,
                     const juce::String& firstButtonText, bool showSecondButton,
                     const juce::String& secondButtonText, DetailMarkup markup = DetailMarkup::plainText);

    /** showMessage with the title "Warning". */
    int showWarning (int id, const juce::String& message, const juce::String& detail,
                     std::function<void (int)> callback, const juce::String& firstButtonText,
                     bool showSecondButton, const juce::String& secondButtonText,
                     DetailMarkup markup = DetailMarkup::plainText);

    /** The lowest id not in use, or -1. */
    int findFreeId() const;

    bool hasMessage (int id) const;

    /** The dialog kept under id, or null. */
    StatusDialog* getDialog (int id) const;

    /** Lets a closed dialog go: its broadcast is its id. */
    void actionListenerCallback (const juce::String& message) override;

    JUCE_DECLARE_SINGLETON (MessageDisplayer, false)

private:
    std::map<int, std::shared_ptr<StatusDialog>> dialogs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageDisplayer)
};

} // namespace UI
