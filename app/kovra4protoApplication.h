#pragma once

#include "app/ApplicationIdentity.h"
#include "app/MainWindow.h"
#include "foundation/platform/QuitSignalHandler.h"
#include "foundation/platform/SingleInstance.h"
#include "foundation/session/SessionFolderClaim.h"
#include "foundation/settings/SettingsStorage.h"
#include "ui/LookAndFeelKovraStems.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The root of the process: start-up, the one running instance, the quit
    question and the last stop for exceptions nobody caught. */
class kovra4protoApplication final : public juce::JUCEApplication
{
public:
    /** The document model of every main component comes from the factory. */
    explicit kovra4protoApplication (DocumentModelFactory makeModel = makeDocumentModel);
    ~kovra4protoApplication() override;

    const juce::String getApplicationName() override { return application_identity::name; }
    const juce::String getApplicationVersion() override { return application_identity::version; }

    /** The framework's own single-instance lock is not used: on Linux it would end a
        second start before initialise() and hand nothing over. Our own socket does. */
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;

    /** Saves the settings, closes every message, deletes the main window, stops the service's
        background work and then deletes the run's session folder; may run twice. */
    void shutdown() override;

    void anotherInstanceStarted (const juce::String& commandLine) override;

    /** Quits at once when nothing is unsaved, else asks first (one question at a time). */
    void systemRequestedQuit() override;

    void unhandledException (const std::exception* failure, const juce::String& sourceFile,
                             int lineNumber) override;

    void memoryWarningReceived() override {}

    /** SIGINT or SIGTERM: quits as the system's request does, and at once while its question is open;
        ignored once the quit has begun. */
    void quitSignalReceived();

    void quitApplication (bool confirmed);

    static void onQuitPromptClosed (juce::WeakReference<kovra4protoApplication> application, bool result);

    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    int getQuitPromptId() const noexcept { return quitPromptId; }

private:
    bool isQuitPromptOpen() const;
    void claimSessionFolder();
    void removeSessionFolder();

    std::unique_ptr<MainWindow> mainWindow;
    int quitPromptId = -1;
    bool quitBegun = false;
    UI::LookAndFeelKovraStems lookAndFeel;
    settings::SharedSettings settingsHolder;
    std::unique_ptr<platform::SingleInstance> singleInstance;
    std::unique_ptr<platform::QuitSignalHandler> quitSignals;
    std::unique_ptr<session::SessionFolderClaim> sessionFolder;
    DocumentModelFactory makeModel;

    JUCE_DECLARE_WEAK_REFERENCEABLE (kovra4protoApplication)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (kovra4protoApplication)
};
