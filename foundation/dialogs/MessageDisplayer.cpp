/*
 * Keeps the dialogs in a map from id to StatusDialog, where an entry stays until its dialog
 * broadcasts that id after closing. showMessage() either rewrites an open dialog in place or
 * builds one under the lowest free id and listens to it. A call from another thread is copied into
 * a posted message and runs again on the message thread, so the map needs no lock.
 */
#include "foundation/dialogs/MessageDisplayer.h"

namespace UI
{

JUCE_IMPLEMENT_SINGLETON (MessageDisplayer)

MessageDisplayer::MessageDisplayer() = default;

MessageDisplayer::~MessageDisplayer()
{
    // Cleared first, so that getInstanceWithoutCreating() gives null while the dialogs are being
    // destroyed.
    clearSingletonInstance();
    dialogs.clear();
}

int MessageDisplayer::showMessage (int id, const juce::String& title, const juce::String& message,
                                   const juce::String& detail, std::function<void (int)> callback,
                                   const juce::String& firstButtonText, bool showSecondButton,
                                   const juce::String& secondButtonText, DetailMarkup markup)
{
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // Posted rather than locked: the table is the message thread's, and a
        // report that arrives after the displayer was taken down is dropped.
        juce::MessageManager::callAsync (
            [=]
            {
                if (auto* displayer = getInstanceWithoutCreating())
                    displayer->showMessage (id, title, message, detail, callback, firstButtonText,
                                            showSecondButton, secondButtonText, markup);
            });
        return -1;
    }

    // A dialog that has closed stays in the table until its broadcast arrives, and it is not
    // reused: if 0 is closed but still listed, a message for 0 opens under 1. The overflow dialog
    // under -1 is not updated in place either.
    if (auto* open = getDialog (id); open != nullptr && id >= 0 && open->isOpen())
    {
        open->setMessage (message, detail);
        open->setCallback (std::move (callback));
        open->setFirstButtonText (firstButtonText);
        open->setSecondButton (showSecondButton, secondButtonText);
        return id;
    }

    const auto newId = findFreeId();

    // The table has one place under -1; a second overflow dialog is refused
    // rather than shown and destroyed at once.
    if (newId < 0 && dialogs.count (-1) != 0)
        return -1;

    auto dialog =
        std::make_shared<StatusDialog> (title, message, detail, std::move (callback), firstButtonText,
                                        showSecondButton, secondButtonText, newId, markup);
    dialogs[newId] = dialog;
    dialog->show();
    dialog->addActionListener (this);
    return newId;
}

int MessageDisplayer::showWarning (int id, const juce::String& message, const juce::String& detail,
                                   std::function<void (int)> callback, const juce::String& firstButtonText,
                                   bool showSecondButton, const juce::String& secondButtonText,
                                   DetailMarkup markup)
{
    return showMessage (id, TRANS ("Warning"), message, detail, std::move (callback), firstButtonText,
                        showSecondButton, secondButtonText, markup);
}

int MessageDisplayer::findFreeId() const
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // With 0, 1 and 3 taken the answer is 2, so ids are reused as soon as their entries are
    // erased.
    for (int id = 0; id < maxDialogs; ++id)
        if (dialogs.count (id) == 0)
            return id;

    return -1;
}

bool MessageDisplayer::hasMessage (int id) const
{
    JUCE_ASSERT_MESSAGE_THREAD;

    return dialogs.count (id) != 0;
}

StatusDialog* MessageDisplayer::getDialog (int id) const
{
    JUCE_ASSERT_MESSAGE_THREAD;

    const auto found = dialogs.find (id);
    return found != dialogs.end() ? found->second.get() : nullptr;
}

void MessageDisplayer::actionListenerCallback (const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // Erasing drops the table's shared pointer and with it the dialog, so pointers from
    // getDialog() must not be kept across messages.
    if (message.isNotEmpty())
        dialogs.erase (message.getIntValue());
}

} // namespace UI
