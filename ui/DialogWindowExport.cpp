/*
 * Runs the export dialog as a modal window around an ExportView that this object owns and the
 * window only borrows. Closing the window ends its modal state, which brings the callback attached
 * in show() to handleExportAudioFile, where the view is destroyed. The shared closedByOwner flag
 * tells that callback whether a vanished owner closed the window itself.
 */
#include "ui/DialogWindowExport.h"

#include "foundation/errors/ErrorHandler.h"
#include "foundation/exceptions/Exceptions.h"

namespace UI
{

DialogWindowExport::DialogWindowExport() = default;

DialogWindowExport::~DialogWindowExport()
{
    // JUCE delivers modal callbacks later from the message loop, when this object is gone, so the
    // flag must be set before the modal state ends.
    if (auto* window = dialogWindow.getComponent())
    {
        *closedByOwner = true;
        window->exitModalState (0);
        delete window;
    }

    // The window holds the view as non-owned content, so the view goes after it.
    content.reset();
}

void DialogWindowExport::show (juce::WeakReference<model::ExportController> controller,
                               const ExportSources& sources, double sampleRate, int bitDepth,
                               const juce::String& baseName)
{
    if (dialogWindow != nullptr)
        return;

    content = std::make_unique<ExportView> (controller, sources, sampleRate, bitDepth, baseName);
    // fittedWidth() takes the current width as its lower bound, so the initial size must be set
    // first.
    content->setSize (initialWidth, initialHeight);
    content->setSize (content->fittedWidth(), initialHeight);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = juce::translate ("Export");
    options.content.setNonOwned (content.get());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    dialogWindow = options.launchAsync();
    // A new flag for this opening; the callback holds its own share, which outlives this object.
    closedByOwner = std::make_shared<bool> (false);

    juce::Component::SafePointer<DialogWindowExport> safeThis (this);

    juce::ModalComponentManager::getInstance()->attachCallback (
        dialogWindow.getComponent(), juce::ModalCallbackFunction::create (
                                         [safeThis, closedByOwner = closedByOwner] (int result)
                                         {
                                             if (safeThis == nullptr && *closedByOwner)
                                                 return;

                                             handleExportAudioFile (result, safeThis.getComponent());
                                         }));
}

void DialogWindowExport::handleExportAudioFile (int, DialogWindowExport* owner)
{
    if (owner != nullptr)
    {
        // Destroying the view also cancels an export still running.
        owner->content.reset();
        return;
    }

    try
    {
        throw exception::ExportDialogError ("ERROR main component is null inside handleExportAudioFile");
    }
    catch (const exception::ExportDialogError& error)
    {
        error_handler::ErrorHandler::getInstance().showError (
            error, juce::translate ("ERROR export"),
            juce::translate ("If this problem continues, please contact support"));
    }
}

} // namespace UI
