#include "app/kovra4protoApplication.h"

#include "app/LaunchArguments.h"
#include "audio/StrengthProcessor.h"
#include "audio/vesp/FftwPlanner.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/errors/ErrorHandler.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/session/PrivateTempFolder.h"
#include "foundation/session/Session.h"
#include "model/ProjectFile.h"
#include "service/BackgroundWork.h"
#include "service/auth/TokenKeyStore.h"
#include "views/WebBrowserReleaser.h"

namespace
{
/** FFTW's wisdom about this machine, in the settings folder. */
constexpr const char* fftWisdomFileName = "fftw.wisdom";

/** A folder that cannot be made, as the file-system failures number it. */
constexpr int noSessionFolderCode = 3;
} // namespace

kovra4protoApplication::kovra4protoApplication (DocumentModelFactory modelFactory)
    : makeModel (std::move (modelFactory))
{
}

kovra4protoApplication::~kovra4protoApplication()
{
    mainWindow.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void kovra4protoApplication::initialise (const juce::String&)
{
    singleInstance = std::make_unique<platform::SingleInstance>();

    const auto handedOverText = launch::textForRunningInstance (getCommandLineParameterArray(),
                                                                juce::File::getCurrentWorkingDirectory());

    switch (singleInstance->start (handedOverText))
    {
        case platform::SingleInstance::Outcome::handedOver:
            // The running instance has the text; this start builds nothing.
            setApplicationReturnValue (0);
            quit();
            return;

        case platform::SingleInstance::Outcome::listening:
            singleInstance->onAnotherInstanceStarted = [this] (const juce::String& text)
            { anotherInstanceStarted (text); };
            break;

        case platform::SingleInstance::Outcome::unavailable:
            singleInstance.reset();
            break;
    }

    quitSignals = std::make_unique<platform::QuitSignalHandler> ([this] { quitSignalReceived(); });

    settings::setUpStorage (*settingsHolder);

    // Measured transforms make de-bleed a third faster than estimated ones. What measuring learns
    // is kept beside the settings for later starts; the first start measures in the background
    // while the estimated plans serve.
    vesp::FftwPlanner::getInstance().useMeasuredPlans (
        settings::getSettingsFolder().getChildFile (fftWisdomFileName));
    strength::StrengthProcessor::makeTransformPlans();

    // A keyring can take seconds to answer: by the time the window asks
    // whether the user is signed in, the key should be known.
    auth::TokenKeyStore::startLookUp();

    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    // Named before the window exists: the project model makes the session folder after it.
    setSessionName (session::makeSessionName (juce::Time::getCurrentTime()));
    claimSessionFolder();

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), makeModel);
    launch::openStartArguments (getCommandLineParameterArray(), *mainWindow);
}

void kovra4protoApplication::shutdown()
{
    settingsHolder->saveIfNeeded();
    UI::MessageDisplayer::deleteInstance();
    mainWindow.reset();

    // The framework shuts down after this: no thread may post to its message loop any more, and no
    // job may write in the session folder or the settings folder.
    API::BackgroundWork::stop();
    vesp::FftwPlanner::getInstance().stopMeasuring();
    removeSessionFolder();
}

void kovra4protoApplication::claimSessionFolder()
{
    try
    {
        const auto temporaryFolder = session::getPrivateTempFolder();

        // Runs that crashed or were killed left their folders, with their copies of the user's audio.
        session::removeEndedSessionFolders (temporaryFolder, model::ProjectFile::wildcard);

        auto claim = session::makeSessionFolder (temporaryFolder, getSessionName());

        if (claim == nullptr)
        {
            // Reported by the model when it needs the folder.
            setSessionFolderUnavailable (exception::FileSystem (
                text::MessageText ("Unable to create a working folder for this session in %1",
                                   {temporaryFolder.getFullPathName()}),
                noSessionFolderCode));
            return;
        }

        setSessionFolder (claim->getFolder());
        sessionFolder = std::move (claim);
    }
    catch (const exception::FileSystem& failure)
    {
        // No safe temporary folder: the model reports that when it needs the folder.
        setSessionFolderUnavailable (failure);
    }
}

void kovra4protoApplication::removeSessionFolder()
{
    // The main window is gone, and with it the projects, the export and the separation jobs:
    // nothing writes in the folder any more, and nothing in it was saved, except a project the
    // user chose to save inside it.
    if (sessionFolder != nullptr)
        sessionFolder->removeFolder (model::ProjectFile::wildcard);

    sessionFolder.reset();
    setSessionFolder ({});
}

void kovra4protoApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    if (mainWindow != nullptr)
        launch::handOverToWindow (commandLine, *mainWindow);
}

void kovra4protoApplication::systemRequestedQuit()
{
    // Once the quit has begun nothing opens again: the window and its messages are going away.
    if (quitBegun)
        return;

    if (mainWindow == nullptr || ! mainWindow->hasUnsavedProjects())
    {
        quitApplication (true);
        return;
    }

    auto* displayer = UI::MessageDisplayer::getInstance();

    if (displayer == nullptr || isQuitPromptOpen())
        return;

    juce::WeakReference<kovra4protoApplication> weakThis (this);
    quitPromptId = displayer->showWarning (
        quitPromptId, TRANS ("All unsaved projects will be lost. Are you sure you want to quit?"), {},
        [weakThis] (int result) { onQuitPromptClosed (weakThis, result != 0); }, TRANS ("OK"), true,
        TRANS ("Cancel"));
}

void kovra4protoApplication::quitSignalReceived()
{
    // A signal sent again while the question is open means it: the question has already said what is
    // lost, and a session that is ending cannot wait for an answer.
    if (quitBegun)
        return;

    if (isQuitPromptOpen())
    {
        quitApplication (true);
        return;
    }

    systemRequestedQuit();
}

bool kovra4protoApplication::isQuitPromptOpen() const
{
    // Never made again here: the quit deletes the displayer and then waits for the home page's engine.
    const auto* displayer = UI::MessageDisplayer::getInstanceWithoutCreating();
    return displayer != nullptr && quitPromptId >= 0 && displayer->hasMessage (quitPromptId);
}

void kovra4protoApplication::onQuitPromptClosed (juce::WeakReference<kovra4protoApplication> application,
                                                 bool result)
{
    if (auto* target = application.get())
        target->quitApplication (result);
}

void kovra4protoApplication::quitApplication (bool confirmed)
{
    if (confirmed && ! quitBegun)
    {
        quitBegun = true;

        // An open menu draws with the program's look-and-feel, which goes with the application.
        juce::PopupMenu::dismissAllActiveMenus();
        error_handler::ErrorHandler::getInstance().closeDialog();
        UI::MessageDisplayer::deleteInstance();

        // The home page's engine must be silent before the message loop stops: an event of its that
        // comes later can no longer be delivered, and its view could then never be destroyed.
        custom::WebBrowserReleaser::closeAllThen ([] { quit(); });
    }

    quitPromptId = -1;
}

void kovra4protoApplication::unhandledException (const std::exception* failure, const juce::String&, int)
{
    const exception::KovraException unknown ("An exception of an unknown type reached the message loop");
    error_handler::ErrorHandler::getInstance().showCriticalError (
        failure != nullptr ? *failure : unknown,
        TRANS ("KOVRA ZADER has encountered a critical error and needs to shut down"), {});
}
