#pragma once

#include "ui/ExportView.h"

namespace UI
{

/** Opens the export dialog and owns its content while it is open. Made once
    by the main component and reused: every opening makes a fresh view. */
class DialogWindowExport : public juce::Component
{
public:
    DialogWindowExport();

    /** Ends a still open dialog and deletes it with its content. */
    ~DialogWindowExport() override;

    /** Opens the dialog, unless one is already open. */
    void show (juce::WeakReference<model::ExportController> controller, const ExportSources& sources,
               double sampleRate, int bitDepth, const juce::String& baseName);

    /** The modal callback of the dialog window. owner is null when the
        DialogWindowExport went away while its window was still open. */
    static void handleExportAudioFile (int result, DialogWindowExport* owner);

    juce::DialogWindow* getDialogWindow() const noexcept { return dialogWindow.getComponent(); }
    ExportView* getContent() const noexcept { return content.get(); }

    static constexpr int initialWidth = 450;
    static constexpr int initialHeight = 400;

private:
    juce::Component::SafePointer<juce::DialogWindow> dialogWindow;
    std::unique_ptr<ExportView> content;

    // Set when this object closes its own window, so the window's late callback is not taken for a fault.
    std::shared_ptr<bool> closedByOwner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogWindowExport)
};

} // namespace UI
