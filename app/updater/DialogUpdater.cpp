/*
 * Opens the update window around a view owned here, which the window merely borrows. When the
 * modal state ends, the completion reaches handleUpdate, which deletes the view. Destruction takes
 * another path: it closes the window itself, and the shared closingOnPurpose flag keeps the late
 * completion quiet.
 */
#include "app/updater/DialogUpdater.h"

#include "foundation/errors/ErrorHandler.h"
#include "foundation/exceptions/Exceptions.h"

namespace UI
{

DialogUpdater::~DialogUpdater()
{
    *closingOnPurpose = true;

    // The window must be deleted before the view, since it still refers to the view as its
    // content.
    if (auto* window = updateWindow.getComponent())
    {
        window->exitModalState (0);
        delete window;
    }

    view.reset();
}

void DialogUpdater::show (const juce::URL& feedUrl, const updater::VersionInfo& offered)
{
    if (updateWindow != nullptr)
        return;

    view = std::make_unique<UpdaterView> (feedUrl, offered);
    view->setSize (UpdaterView::defaultWidth, UpdaterView::defaultHeight);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::translate ("Update checker");
    options.content.setNonOwned (view.get());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    updateWindow = options.launchAsync();

    if (auto* window = updateWindow.getComponent())
        juce::ModalComponentManager::getInstance()->attachCallback (
            window, juce::ModalCallbackFunction::create (
                        [safeThis = juce::Component::SafePointer<DialogUpdater> (this),
                         onPurpose = closingOnPurpose] (int result)
                        {
                            // This can run after the updater is gone, so it holds a weak pointer
                            // and its own share of the flag. A null pointer with the flag set is
                            // the expected end and is dropped.
                            if (safeThis != nullptr || ! *onPurpose)
                                handleUpdate (result, safeThis.getComponent());
                        }));
}

void DialogUpdater::handleUpdate (int, DialogUpdater* updater)
{
    if (updater != nullptr)
    {
        updater->view.reset();
        return;
    }

    error_handler::ErrorHandler::getInstance().showError (
        exception::UpdaterDialogError ("ERROR dialog updater is null inside handleUpdate"),
        juce::translate ("ERROR dialog updater"),
        juce::translate ("If this problem continues, please contact support"));
}

} // namespace UI
