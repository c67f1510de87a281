#pragma once

#include "app/updater/UpdaterView.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace UI
{

/** Opens the "Update checker" dialog and owns its content. Never shown itself; owned by the
    update checker. Message thread only. */
class DialogUpdater : public juce::Component
{
public:
    DialogUpdater() = default;

    /** Closes an open dialog (stopping its download) without reporting anything. */
    ~DialogUpdater() override;

    /** Opens the dialog for the offered version, unless it is open already. */
    void show (const juce::URL& feedUrl, const updater::VersionInfo& offered);

    /** The dialog window's completion: lets the view go. A completion that finds no updater and was not
        caused by the updater's own end is reported as an error. */
    static void handleUpdate (int result, DialogUpdater* updater);

    bool isDownloadRunning() const noexcept { return view != nullptr && view->isDownloadRunning(); }

    juce::DialogWindow* getWindow() const noexcept { return updateWindow.getComponent(); }
    UpdaterView* getView() const noexcept { return view.get(); }

private:
    juce::Component::SafePointer<juce::DialogWindow> updateWindow;
    std::unique_ptr<UpdaterView> view;

    /** Set when this updater closes its own window on the way out: that completion is expected. */
    std::shared_ptr<bool> closingOnPurpose = std::make_shared<bool> (false);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogUpdater)
};

} // namespace UI
