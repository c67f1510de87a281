/*
 * Runs one dialog from opening to the broadcast that lets it go. show() puts a fresh StatusView
 * into a modal window; when the modal state ends, handleDialogClose() calls the user's callback
 * and then broadcasts the id. Each showing has its own shared flag, set when its window is closed
 * on purpose, which keeps the modal callback from reporting that as an answer.
 */
#include "foundation/dialogs/StatusDialog.h"

#include "foundation/errors/ErrorHandler.h"
#include "foundation/exceptions/Exceptions.h"

namespace UI
{

// Only stores its arguments: there is no view or window until show() runs.
StatusDialog::StatusDialog (const juce::String& dialogTitle, const juce::String& dialogMessage,
                            const juce::String& dialogDetail, std::function<void (int)> dialogCallback,
                            const juce::String& firstText, bool showSecond, const juce::String& secondText,
                            int dialogId, DetailMarkup detailMarkup)
    : title (dialogTitle), message (dialogMessage), detail (dialogDetail),
      callback (std::move (dialogCallback)), firstButtonText (firstText), showSecondButton (showSecond),
      secondButtonText (secondText), id (dialogId), markup (detailMarkup)
{
}

StatusDialog::~StatusDialog()
{
    closeWindowWithoutCallback();
}

void StatusDialog::closeWindowWithoutCallback()
{
    // Set before the window goes, because the modal callback can still run afterwards and reads
    // this flag. Before the first show() there is no flag.
    if (windowDismissed != nullptr)
        *windowDismissed = true;

    // The window shows the view without owning it, so it goes first.
    window.deleteAndZero();
}

void StatusDialog::show()
{
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // The dialog may be deleted before the posted call runs, in which case nothing is shown.
        juce::WeakReference<StatusDialog> weak (this);
        juce::MessageManager::callAsync (
            [weak]
            {
                if (auto* dialog = weak.get())
                    dialog->show();
            });
        return;
    }

    closeWindowWithoutCallback();
    view = std::make_unique<StatusView> (message, detail, firstButtonText, showSecondButton, secondButtonText,
                                         markup);
    closed = false;

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.content.setNonOwned (view.get());
    options.componentToCentreAround = centreAround.getComponent();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    // A new flag for each showing, shared with the modal callback: dismissing an earlier window
    // does not silence this one, and the flag outlives the dialog.
    const auto dismissed = std::make_shared<bool> (false);
    windowDismissed = dismissed;
    window = options.launchAsync();

    // The window was fitted to the view before it switched to the native title
    // bar, which handed the space of its own title bar to the view: fit again.
    view->updateLayout();
    window->toFront (true);

    juce::WeakReference<StatusDialog> weak (this);
    juce::ModalComponentManager::getInstance()->attachCallback (
        window.getComponent(), juce::ModalCallbackFunction::create (
                                   [weak, dismissed] (int result)
                                   {
                                       // Tested first, since after a deliberate teardown the weak
                                       // reference is null too and would be reported as an error.
                                       if (! *dismissed)
                                           handleDialogClose (result, weak.get());
                                   }));
}

void StatusDialog::handleDialogClose (int result, StatusDialog* dialog)
{
    if (dialog == nullptr)
    {
        const exception::StatusDialogError failure ("ERROR status_dialog is null inside handleDialogClose");
        error_handler::ErrorHandler::getInstance().showError (
            failure, TRANS ("ERROR status dialog"),
            TRANS ("If this problem continues, please contact support"));
        return;
    }

    // Set before the callback runs, so isOpen() is already false if the callback shows another
    // message under this id, and MessageDisplayer opens a new dialog for it.
    dialog->closed = true;
    juce::WeakReference<StatusDialog> weak (dialog);

    if ((result == 0 || result == 1) && dialog->view != nullptr && dialog->callback)
    {
        // A copy, so that a callback which ends up deleting this dialog does not destroy itself while
        // running.
        const auto call = dialog->callback;
        call (result);
    }

    // The callback may have deleted the dialog, which must not be touched then.
    if (weak.get() == nullptr)
        return;

    // The broadcast is posted, not called directly, so the owner destroys the dialog only after
    // this function has returned.
    if (! juce::MessageManager::getInstance()->hasStopMessageBeenSent())
        dialog->sendActionMessage (juce::String (dialog->id));
}

void StatusDialog::setMessage (const juce::String& newMessage, const juce::String& newDetail)
{
    if (view == nullptr)
        return;

    view->setMessage (newMessage);

    // An empty detail keeps the one on screen.
    if (newDetail.isNotEmpty())
        view->setDetail (newDetail);

    view->updateLayout();
    // When the new texts lead to the same size, setSize() does not trigger resized(), so the
    // changed components are placed explicitly.
    view->resized();
}

void StatusDialog::setFirstButtonText (const juce::String& text)
{
    if (view != nullptr)
        view->setFirstButtonText (text);
}

void StatusDialog::setSecondButton (bool visible, const juce::String& text)
{
    if (view != nullptr)
        view->setSecondButton (visible, text);
}

void StatusDialog::setCallback (std::function<void (int)> newCallback)
{
    callback = std::move (newCallback);
}

void StatusDialog::bringToFront()
{
    if (window != nullptr)
        window->toFront (true);
}

void StatusDialog::setComponentToCentreAround (juce::Component* component)
{
    centreAround = component;
}

} // namespace UI
