#include "app/kovra4protoApplication.h"
#include "foundation/errors/ErrorLog.h"
#include "foundation/platform/ProcFile.h"
#include "foundation/platform/SingleInstance.h"
#include "foundation/platform/WebViewHelper.h"
#include "foundation/session/PrivateTempFolder.h"
#include "foundation/session/Session.h"
#include "foundation/session/SessionFolderClaim.h"
#include "model/ProjectFile.h"
#include "support/ProgramOutput.h"
#include "support/SpawnedProgram.h"
#include "support/app/ShellFixture.h"

#include <csignal>
#include <vector>

namespace
{
using ApplicationTest = test_support::ShellFixture;

/** The program started as its own process, its output going to a file. */
class RunningProgram : public test_support::SpawnedProgram
{
public:
    RunningProgram (const juce::StringArray& arguments, const juce::File& output,
                    const juce::File& workingFolder = {})
        : SpawnedProgram (withProgram (arguments), output, workingFolder), outputFile (output)
    {
    }

    ~RunningProgram() { test_support::expectNoAssertionFailures (outputFile); }

private:
    static juce::StringArray withProgram (juce::StringArray arguments)
    {
        arguments.insert (0, KZ_APP_BINARY);
        return arguments;
    }

    const juce::File outputFile;
};

using test_support::waitUntil;

/** The names in the private temporary folder that belong to sessions (their folders and lock files). */
juce::StringArray sessionEntries()
{
    juce::StringArray names;

    for (const auto& entry : session::getPrivateTempFolder().findChildFiles (
             juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
        names.add (entry.getFileName());

    for (const auto& entry :
         session::getPrivateTempFolder().findChildFiles (juce::File::findFiles, false, ".*.lock"))
        names.add (entry.getFileName());

    names.removeString ("kovra-zader.instance");
    names.removeString ("kovra-zader.instance.lock");
    names.sort (false);
    return names;
}

/** A file of /proc: such files tell no size, so the framework's readers find them empty. Zero bytes
    (between a process's arguments) are read as blanks. */
juce::String readProcFile (const juce::String& path)
{
    auto text = platform::readProcFile (path.toStdString());
    std::replace (text.begin(), text.end(), '\0', ' ');
    return juce::String::fromUTF8 (text.data(), (int)text.size());
}

/** A process that runs: it exists and has not ended (an ended child of nobody may stay a zombie). */
bool isRunning (pid_t pid)
{
    const auto stat = readProcFile ("/proc/" + juce::String (pid) + "/stat");
    const auto fields =
        juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), true);
    return fields.size() > 0 && fields[0] != "Z";
}

/** The processes the process started. */
std::vector<pid_t> childrenOf (pid_t parent)
{
    std::vector<pid_t> children;

    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        if (! entry.getFile().getFileName().containsOnly ("0123456789"))
            continue;

        const auto stat = readProcFile (entry.getFile().getFullPathName() + "/stat");
        const auto fields =
            juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), true);

        if (fields.size() > 1 && fields[1].getIntValue() == parent)
            children.push_back (entry.getFile().getFileName().getIntValue());
    }

    return children;
}

/** The web view's helper the program started, or -1. */
pid_t webViewHelperOf (pid_t program)
{
    for (const auto child : childrenOf (program))
        if (readProcFile ("/proc/" + juce::String (child) + "/cmdline")
                .contains (platform::WebViewHelper::argument))
            return child;

    return -1;
}

juce::String allErrorLogs()
{
    juce::String text;

    for (const auto& file : error_handler::getErrorLogFolder().findChildFiles (juce::File::findFiles, false))
        text << file.loadFileAsString();

    return text;
}
} // namespace

TEST_F (ApplicationTest, QuitsAtOnceWithNothingUnsaved)
{
    kovra4protoApplication application (test_support::FakeDocumentModel::factory (state));
    application.initialise ({});
    ASSERT_NE (application.getMainWindow(), nullptr);
    EXPECT_EQ (application.getMainWindow()->getName(), "KOVRA ZADER");

    application.getMainWindow()->closeButtonPressed();
    EXPECT_EQ (application.getQuitPromptId(), -1);
    EXPECT_TRUE (messageLoopStops());

    application.shutdown();
    EXPECT_EQ (application.getMainWindow(), nullptr);
    application.shutdown(); // a second run finds nothing left
}

TEST_F (ApplicationTest, UnsavedProjectsAskOnceAndOnlyOkQuits)
{
    state->unsaved = true;
    kovra4protoApplication application (test_support::FakeDocumentModel::factory (state));
    application.initialise ({});

    application.systemRequestedQuit();
    const auto id = application.getQuitPromptId();
    ASSERT_GE (id, 0);
    auto* dialog = dialogUnder (id);
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getTitle(), "Warning");
    EXPECT_EQ (dialog->getView()->getMessageLabel().getText(),
               "All unsaved projects will be lost. Are you sure you want to quit?");
    EXPECT_EQ (dialog->getView()->getFirstButton().getButtonText(), "OK");
    EXPECT_EQ (dialog->getView()->getSecondButton().getButtonText(), "Cancel");

    application.getMainWindow()->closeButtonPressed(); // a second request opens nothing new
    EXPECT_EQ (application.getQuitPromptId(), id);
    EXPECT_EQ (UI::MessageDisplayer::getInstance()->findFreeId(), id + 1);

    answer (id, false); // Cancel
    EXPECT_EQ (application.getQuitPromptId(), -1);
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
    EXPECT_NE (application.getMainWindow(), nullptr);

    application.systemRequestedQuit(); // asks again
    const auto again = application.getQuitPromptId();
    ASSERT_GE (again, 0);
    answer (again, true); // OK
    EXPECT_TRUE (messageLoopStops());

    application.shutdown();
}

// A quit signal asks as the program's own quit does; one sent again while the question is open (a session
// that ends, a user who presses Ctrl+C twice) quits without asking again.
TEST_F (ApplicationTest, ASecondQuitSignalWhileTheQuestionIsOpenQuitsWithoutAskingAgain)
{
    state->unsaved = true;
    kovra4protoApplication application (test_support::FakeDocumentModel::factory (state));
    application.initialise ({});

    ::raise (SIGTERM);
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return application.getQuitPromptId() >= 0; }));
    const auto id = application.getQuitPromptId();
    ASSERT_NE (dialogUnder (id), nullptr);
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());

    ::raise (SIGINT);
    EXPECT_TRUE (messageLoopStops());
    EXPECT_EQ (dialogUnder (id), nullptr);

    // A third signal while the program ends opens nothing and makes no displayer again.
    application.quitSignalReceived();
    application.systemRequestedQuit();
    EXPECT_EQ (UI::MessageDisplayer::getInstanceWithoutCreating(), nullptr);

    application.shutdown();
}

TEST_F (ApplicationTest, SecondStartHandsOverAndTheProgramEndsCleanlyOnSigterm)
{
    const auto home = test_support::getTemporaryHome();
    const auto output = home.getChildFile ("program-output.txt");
    const auto project = home.getChildFile ("my songs/not a project.kov4r");
    ASSERT_TRUE (project.getParentDirectory().createDirectory());
    ASSERT_TRUE (project.replaceWithText ("not a project file"));

    RunningProgram program ({}, output);
    ASSERT_TRUE (program.started);
    ASSERT_TRUE (waitUntil ([] { return platform::SingleInstance::getDefaultSocketFile().exists(); }))
        << output.loadFileAsString();

    // A project path: the program reports that it cannot open it, in the error log.
    RunningProgram withPath ({project.getFullPathName()}, output);
    EXPECT_EQ (withPath.waitForExit(), std::optional<int> (0));
    EXPECT_TRUE (waitUntil ([] { return allErrorLogs().isNotEmpty(); })) << output.loadFileAsString();

    // A sign-in redirect nobody asked for ends in the log-in failure.
    RunningProgram withCallback ({"kovra4stems://auth/callback?code=abc&state=xyz"}, output);
    EXPECT_EQ (withCallback.waitForExit(), std::optional<int> (0));
    EXPECT_TRUE (waitUntil ([] { return allErrorLogs().contains ("No sign-in is in progress"); }));

    // The program's session folder, made at the start and held by its lock file, with what an
    // import would have left in it.
    ASSERT_TRUE (waitUntil ([] { return sessionEntries().size() == 2; }))
        << sessionEntries().joinIntoString (", ");
    const auto folderName = sessionEntries()[1];
    EXPECT_EQ (sessionEntries()[0], "." + folderName + ".lock");
    ASSERT_TRUE (
        session::getPrivateTempFolder().getChildFile (folderName + "/0/Resources/song.wav").create());

    program.terminate();
    EXPECT_EQ (program.waitForExit(), std::optional<int> (0)) << output.loadFileAsString();
    EXPECT_EQ (sessionEntries(), juce::StringArray()) << sessionEntries().joinIntoString (", ");

    const auto text = output.loadFileAsString();
    EXPECT_FALSE (text.contains ("killing thread by force")) << text;
    EXPECT_FALSE (platform::SingleInstance::getDefaultSocketFile().exists());
}

TEST_F (ApplicationTest, QuitRemovesTheSessionFolderButNeitherASavedProjectNorAFolderInUse)
{
    kovra4protoApplication application (test_support::FakeDocumentModel::factory (state));
    application.initialise ({});
    const auto folder = getSessionFolder();

    // What an import and a separation leave, and a project the user saved inside the folder.
    for (const auto* path : {"0/Resources/song.wav", "engine/0/vocals.wav", "kept/kept.kov4r"})
        ASSERT_TRUE (folder.getChildFile (path).create());

    {
        // Another run that still holds the folder keeps it until that run ends.
        session::SessionFolderClaim otherRun (session::getPrivateTempFolder(), folder.getFileName());
        ASSERT_TRUE (otherRun.isHeld());

        application.getMainWindow()->closeButtonPressed();
        application.shutdown();
        EXPECT_TRUE (folder.getChildFile ("engine/0/vocals.wav").existsAsFile()) << "removed while in use";

        EXPECT_FALSE (otherRun.removeFolder ("*.kov4r"));
    }

    EXPECT_FALSE (folder.getChildFile ("0").exists());
    EXPECT_FALSE (folder.getChildFile ("engine").exists());
    EXPECT_TRUE (folder.getChildFile ("kept/kept.kov4r").existsAsFile());
}

TEST_F (ApplicationTest, ARunStartedInTheSameSecondHasAnotherSessionFolder)
{
    kovra4protoApplication application (test_support::FakeDocumentModel::factory (state));
    application.initialise ({});
    const auto folder = getSessionFolder();
    ASSERT_TRUE (folder.getChildFile ("song.wav").replaceWithText ("this run's"));

    // The folder is made at the start; a run with the same session name makes another one.
    const auto otherRunsClaim =
        session::makeSessionFolder (session::getPrivateTempFolder(), getSessionName());
    ASSERT_NE (otherRunsClaim, nullptr);
    const auto otherRun = otherRunsClaim->getFolder();
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_NE (folder, session::getPrivateTempFolder().getChildFile (getSessionName()));
    EXPECT_TRUE (otherRun.isDirectory());
    EXPECT_NE (otherRun, folder);

    application.getMainWindow()->closeButtonPressed();
    application.shutdown();

    EXPECT_FALSE (folder.exists());
    EXPECT_TRUE (otherRun.isDirectory()) << "another run's folder is not this run's to remove";
    otherRun.deleteRecursively();
}

TEST_F (ApplicationTest, QuitRemovesTheRunsOwnSessionFolder)
{
    kovra4protoApplication application (test_support::FakeDocumentModel::factory (state));
    application.initialise ({});
    const auto folder = getSessionFolder();
    ASSERT_TRUE (folder.getChildFile ("0/Resources/song.wav").create());

    application.getMainWindow()->closeButtonPressed();
    application.shutdown();

    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (sessionEntries(), juce::StringArray()) << sessionEntries().joinIntoString (", ");
}

TEST_F (ApplicationTest, AStartRemovesTheFoldersOfRunsThatEndedAndNothingElse)
{
    // A process that has ended: its number names the folders of a run that crashed.
    test_support::SpawnedProgram ended ({"true"}, test_support::getTemporaryHome().getChildFile ("true.txt"));
    ASSERT_EQ (ended.waitForExit(), std::optional<int> (0));
    const auto gone = juce::String (ended.getPid());
    const auto running = juce::String ((int)::getppid());
    const auto temporary = session::getPrivateTempFolder();
    const auto outside = test_support::getTemporaryHome().getChildFile ("outside");
    ASSERT_TRUE (outside.createDirectory());
    ASSERT_TRUE (outside.getChildFile ("song.wav").replaceWithText ("not the program's"));

    struct Case
    {
        juce::String name;
        bool folderStays, lockStays;
    };
    const Case cases[] = {
        {"15_Dec_2026_73005pm_" + gone, false, false},        // crashed, its lock left free
        {"15_Dec_2026_73006pm_" + gone + "_2", false, false}, // crashed, a numbered folder
        {"15_Dec_2026_73007pm_" + gone + "_3", true, true},   // its lock still held
        {"15_Dec_2026_73008pm_" + running, true, true},       // its process still runs
        {"15_Dec_2026_73009pm_" + gone + "_4", true, false},  // holds a project the user saved there
        {"my folder_" + gone, true, true},                    // not a name the program makes
    };

    for (const auto& c : cases)
    {
        const auto folder = temporary.getChildFile (c.name);
        ASSERT_TRUE (folder.getChildFile ("0/Resources").createDirectory()) << c.name;
        ASSERT_TRUE (folder.getChildFile ("0/Resources/song.wav").replaceWithText ("a copy")) << c.name;
        ASSERT_TRUE (folder.getSiblingFile ("." + c.name + ".lock").create()) << c.name;
    }

    ASSERT_TRUE (temporary.getChildFile (cases[4].name).getChildFile ("0/Saved.kov4r").create());
    const auto link = temporary.getChildFile ("15_Dec_2026_73010pm_" + gone);
    ASSERT_TRUE (outside.createSymbolicLink (link, true));
    const auto stray = temporary.getChildFile (".15_Dec_2026_73011pm_" + gone + ".lock");
    ASSERT_TRUE (stray.create());

    {
        const session::SessionFolderClaim held (temporary, cases[2].name);
        ASSERT_TRUE (held.isHeld());

        kovra4protoApplication application (test_support::FakeDocumentModel::factory (state));
        application.initialise ({});

        for (const auto& c : cases)
        {
            EXPECT_EQ (temporary.getChildFile (c.name).exists(), c.folderStays) << c.name;
            EXPECT_EQ (temporary.getChildFile ("." + c.name + ".lock").exists(), c.lockStays) << c.name;
        }

        EXPECT_TRUE (outside.getChildFile ("song.wav").existsAsFile()) << "a link is never followed";
        EXPECT_FALSE (stray.exists()) << "a lock file left without its folder goes too";
        EXPECT_TRUE (getSessionFolder().isDirectory()) << "the run made its own";

        application.getMainWindow()->closeButtonPressed();
        application.shutdown();
    }

    for (const auto& c : cases)
        temporary.getChildFile (c.name).deleteRecursively();
}

TEST_F (ApplicationTest, SecondStartWithARelativePathOpensTheFileOfItsOwnWorkingFolder)
{
    const auto home = test_support::getTemporaryHome();
    const auto output = home.getChildFile ("program-output.txt");
    const auto firstFolder = home.getChildFile ("first start");
    const auto secondFolder = home.getChildFile ("my songs");
    ASSERT_TRUE (firstFolder.createDirectory());
    ASSERT_TRUE (secondFolder.createDirectory());
    ASSERT_TRUE (secondFolder.getChildFile ("song.kov4r").replaceWithText ("not a project file"));

    RunningProgram program ({}, output, firstFolder);
    ASSERT_TRUE (program.started);
    ASSERT_TRUE (waitUntil ([] { return platform::SingleInstance::getDefaultSocketFile().exists(); }))
        << output.loadFileAsString();

    // Only the second start's folder holds the file: the running instance reports that it is no project.
    RunningProgram relative ({"song.kov4r"}, output, secondFolder);
    EXPECT_EQ (relative.waitForExit(), std::optional<int> (0));
    EXPECT_TRUE (waitUntil ([] { return allErrorLogs().isNotEmpty(); })) << output.loadFileAsString();

    program.terminate();
    EXPECT_EQ (program.waitForExit(), std::optional<int> (0)) << output.loadFileAsString();
}

TEST_F (ApplicationTest, SecondStartWithAPathThatIsNotUtf8IsHandedOverAndReported)
{
    const auto home = test_support::getTemporaryHome();
    const auto output = home.getChildFile ("program-output.txt");

    // "Café" named in Latin-1: the framework keeps such an argument's bytes as they are.
    const auto made = home.getChildFile ("Cafe");
    ASSERT_TRUE (made.getChildFile ("song.kov4r").create());
    const auto folder = home.getChildFile (juce::String (juce::CharPointer_UTF8 ("Caf\xe9")));
    ASSERT_TRUE (made.moveFileTo (folder));
    const auto project = folder.getChildFile ("song.kov4r");

    RunningProgram program ({}, output);
    ASSERT_TRUE (program.started);
    ASSERT_TRUE (waitUntil ([] { return platform::SingleInstance::getDefaultSocketFile().exists(); }))
        << output.loadFileAsString();

    RunningProgram second ({project.getFullPathName()}, output);
    EXPECT_EQ (second.waitForExit(), std::optional<int> (0)) << "no second instance";
    EXPECT_TRUE (waitUntil (
        [] { return allErrorLogs().contains (model::ProjectFile::unrepresentablePath().inEnglish()); }))
        << output.loadFileAsString() << allErrorLogs();

    program.terminate();
    EXPECT_EQ (program.waitForExit(), std::optional<int> (0)) << output.loadFileAsString();
}

TEST_F (ApplicationTest, TheWebViewsHelperEndsWithAProgramThatWasKilled)
{
    const auto output = test_support::getTemporaryHome().getChildFile ("killed-program-output.txt");
    RunningProgram program ({}, output);
    ASSERT_TRUE (program.started);

    pid_t helper = -1;
    ASSERT_TRUE (waitUntil ([&] { return (helper = webViewHelperOf (program.getPid())) > 0; }))
        << output.loadFileAsString();

    ::kill (program.getPid(), SIGKILL);
    EXPECT_EQ (program.waitForExit(), std::optional<int> (128 + SIGKILL));
    EXPECT_TRUE (waitUntil ([helper] { return ! isRunning (helper); })) << "the helper lives on";

    if (isRunning (helper))
        ::kill (helper, SIGKILL);
}

TEST_F (ApplicationTest, TheProgramQuitsOnSigtermAfterItsWebViewsHelperDiedAndAStopAndContinue)
{
    const auto output = test_support::getTemporaryHome().getChildFile ("program-output.txt");
    RunningProgram program ({}, output);
    ASSERT_TRUE (program.started);

    pid_t helper = -1;
    ASSERT_TRUE (waitUntil ([&] { return (helper = webViewHelperOf (program.getPid())) > 0; }))
        << output.loadFileAsString();

    // The view reads the helper's events once the engine has started.
    const auto hasReader = [&program]
    {
        for (const auto& task : juce::File ("/proc/" + juce::String (program.getPid()) + "/task")
                                    .findChildFiles (juce::File::findDirectories, false))
            if (readProcFile (task.getFullPathName() + "/comm").trim() ==
                platform::WebViewHelper::readerThreadName)
                return true;

        return false;
    };
    ASSERT_TRUE (waitUntil (hasReader)) << output.loadFileAsString();

    // The helper and the engine's processes it started go first, as with a signal to the whole process
    // group; then the program is stopped and continued, as a suspend of the system does.
    ::kill (helper, SIGSTOP);
    std::vector<pid_t> engine{helper};

    for (size_t i = 0; i < engine.size(); ++i)
        for (const auto child : childrenOf (engine[i]))
            engine.push_back (child);

    for (const auto pid : engine)
        ::kill (pid, SIGTERM);

    ::kill (helper, SIGCONT);
    ASSERT_TRUE (waitUntil ([helper] { return ! isRunning (helper); }));
    ::kill (program.getPid(), SIGSTOP);
    ::kill (program.getPid(), SIGCONT);

    program.terminate();
    EXPECT_EQ (program.waitForExit(), std::optional<int> (0)) << output.loadFileAsString();
}

// Making the home page's web view waits for its helper's window on the message thread. The framework
// starts the helper as the file the program was started by, so a program started by the name of a
// script gets a helper that never answers: a quit must end that wait, the helper and the program.
TEST_F (ApplicationTest, TheProgramQuitsOnSigtermWhileItsWebViewsHelperNeverAnswers)
{
    const auto folder = test_support::getTemporaryHome().getChildFile ("silent-helper");
    ASSERT_TRUE (folder.createDirectory());
    const auto started = folder.getChildFile ("started");
    const auto script = folder.getChildFile ("kovra-zader");
    ASSERT_TRUE (script.replaceWithText (
        "#!/bin/sh\necho $$ > '" + started.getFullPathName() + "'\nexec sleep 600\n", false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));

    const auto output = test_support::getTemporaryHome().getChildFile ("program-output.txt");
    test_support::SpawnedProgram program ({script.getFullPathName()}, output, {}, juce::File (KZ_APP_BINARY));
    ASSERT_TRUE (program.started);

    ASSERT_TRUE (waitUntil ([&] { return started.loadFileAsString().getIntValue() > 0; }))
        << output.loadFileAsString();
    const auto helper = (pid_t)started.loadFileAsString().getIntValue();

    program.terminate();
    EXPECT_EQ (program.waitForExit (test_support::waitLimitMs (2)), std::optional<int> (0))
        << output.loadFileAsString();
    EXPECT_FALSE (isRunning (helper));
    test_support::expectNoAssertionFailures (output);

    if (isRunning (helper))
        ::kill (helper, SIGKILL);
}
