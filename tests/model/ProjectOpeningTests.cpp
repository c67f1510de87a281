/*
 * Opens project files through ModelController::openProject() and checks the message shown, the
 * project indices, the root tree and the recent files. Most tests prepare a folder with audio, put
 * a .kov4r file into it and open that with a new controller. A refused file must leave the
 * controller as it was, with no index, no tree node and no recent entry. Shown messages and recent
 * files outlive a controller, so loops clear what they need between openings. Tests that install
 * the fake jobs unregister them at their end.
 */
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/errors/ErrorLog.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"
#include "model/ModelController.h"
#include "model/ProjectFile.h"
#include "service/BackgroundWork.h"
#include "support/TestEnvironment.h"
#include "support/model/ModelTestSupport.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

/** The crafted project files that also seed the project file fuzzer. */
juce::File corpusFolder()
{
    // KZ_TEST_SOURCE_DIR comes from the build. The corpus lies in a tools folder beside that
    // directory, not below it.
    return juce::File (KZ_TEST_SOURCE_DIR).getSiblingFile ("tools/fuzz/corpus/project_file");
}

const juce::String couldNotLoadSeparations = "Corrupted save : could not load one or more separations";
// This is the detail below couldNotLoadSeparations when a file has both problems. When reset
// parameters are the one problem, corruptedDefaults says the same as the main message.
const juce::String defaultsDetail = "One or more parameters has been set back to their default values";
const juce::String corruptedDefaults =
    "Corrupted save : one or more parameters has been set back to their default values";
const juce::String olderVersion =
    "This project seems to come from an older version of Kovra-Stems, therefore "
    "some parameters has been set to their default values";

// The defaults let a refused row stop after its message. Its selection is then a null pointer,
// which is harmless because the test reads it for opened files alone.
struct Case
{
    const char* file;
    bool opens;
    juce::String message{};  // the one message shown; empty for none
    juce::String detail{};   // its detail
    const char* selection{}; // "selected_separation" of a project that opened
    juce::Array<int> available{};
};

TEST (ProjectOpening, EveryCraftedFileOpensOrIsRefusedWithItsMessage)
{
    settings::SharedSettings settingsHolder;
    settings::setUpStorage (*settingsHolder);
    model_test::FakeSeparationJobs::install();
    const auto folder =
        model_test::makeProjectFolder (test_support::getTemporaryHome().getChildFile ("crafted"));

    // A selection of "-1" with nothing available is a project that opened without any usable
    // separation. Losing separations or parameters still opens the project with a message, while a
    // problem with the source refuses the whole file.
    const Case cases[] = {
        {"valid.kov4r", true, {}, {}, "1", {1}},
        {"byte-order-mark.kov4r", true, {}, {}, "1", {1}},
        {"four-stems-and-drums.kov4r", true, {}, {}, "3", {0, 3}},
        {"selection-not-loaded.kov4r", true, {}, {}, "1", {1}},
        {"selection-missing.kov4r", true, {}, {}, "0", {0}},
        {"selection-leading-zero.kov4r", true, {}, {}, "1", {1, 3}},
        {"selection-leading-blank.kov4r", true, {}, {}, "0", {0, 1}},
        {"not-xml.kov4r", false, "Unable to open save file"},
        {"empty.kov4r", false, "Unable to open save file"},
        {"truncated-utf8.kov4r", false, "Unable to open save file"},
        {"deep-nesting.kov4r", false, "Unable to open save file"},
        {"processing-instruction.kov4r", false, "Unable to open save file"},
        {"no-source.kov4r", false, "Corrupted save file"},
        {"source-without-name.kov4r", false, "Corrupted save file"},
        {"source-outside-folder.kov4r", false, "Corrupted save file"},
        {"duplicate-algorithm.kov4r", false, "Corrupted save file"},
        {"source-missing.kov4r", false, "Cannot load project, could not find original source"},
        {"source-too-long.kov4r", false,
         "Cannot load project, audio sources longer than 30min are no longer supported"},
        {"stem-missing.kov4r", true, couldNotLoadSeparations, {}, "-1", {}},
        {"stem-missing-and-defaults.kov4r", true, couldNotLoadSeparations, defaultsDetail, "1", {1}},
        {"unknown-separation-type.kov4r", true, couldNotLoadSeparations, {}, "-1", {}},
        {"extreme-numbers.kov4r", true, couldNotLoadSeparations, {}, "1", {1}},
        {"older-version.kov4r", true, olderVersion, {}, "1", {1}},
        {"current-version-defaults.kov4r", true, corruptedDefaults, {}, "1", {1}},
    };

    // A row without a file fails at the copy below, and this count catches a file without a row,
    // so the table and the folder cannot drift apart.
    EXPECT_EQ ((size_t)corpusFolder().getNumberOfChildFiles (juce::File::findFiles), std::size (cases))
        << "every crafted file has its row";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = folder.getChildFile (c.file);
        // The file is copied into the prepared folder because it names its audio relative to its
        // own place.
        ASSERT_TRUE (corpusFolder().getChildFile (c.file).copyFileTo (file));

        model::ModelController controller;
        // A ValueTree copy refers to the same underlying tree, so this one, taken before the
        // opening, shows what the opening changed.
        const auto root = controller.getRootHandle().tree;
        controller.openProject (file.getFullPathName());

        // An empty message needs its own case: a StringArray made from an empty string has one
        // entry and would not equal an empty list.
        EXPECT_EQ (model_test::shownMessages(),
                   c.message.isEmpty() ? juce::StringArray() : juce::StringArray (c.message));

        if (c.message.isNotEmpty())
        {
            // Here the single empty entry is wanted: a message without a detail still counts as
            // one, empty, detail.
            EXPECT_EQ (model_test::shownDetails(), juce::StringArray (c.detail));
            EXPECT_TRUE (error_handler::readErrorLog().isNotEmpty());
        }

        if (c.opens)
        {
            // The controller is new for each row, so the opened project has index 0 and its node
            // the type "0_project". The ASSERT guards the getProject (0) calls below.
            ASSERT_EQ (controller.getProjectIndices(), juce::Array<int> (0));
            const auto node = root.getChildWithName ("0_project");
            EXPECT_EQ (KovraValueTree::getString (node, ids::selectedSeparation), c.selection);
            EXPECT_EQ (KovraValueTree::getIntArray (node, ids::availableSeparation), c.available);
            EXPECT_EQ (KovraValueTree::getInt (root, ids::crtProject), 0);
            EXPECT_EQ (controller.getRecentFiles().getFile (0), file);

            // The selected separation's stems are what the transport plays.
            model::ProjectSources sources;
            controller.getProject (0)->getPlaybackSources (sources);
            // There is one reader for each selected stem and one more for the song itself.
            EXPECT_EQ (sources.readers.size(), controller.getProject (0)->getSelectedStemTypes().size() + 1);
            EXPECT_TRUE (controller.getTransportPlayer().getMixer()->isLoadedFrom (sources));
        }
        else
        {
            EXPECT_TRUE (controller.getProjectIndices().isEmpty());
            // The node is checked apart from the index list, since a refused opening could leave a
            // half-built project in the tree.
            EXPECT_FALSE (root.getChildWithName ("0_project").isValid());
            EXPECT_EQ (KovraValueTree::getInt (root, ids::crtProject), -1);
            EXPECT_EQ (controller.getRecentFiles().getNumFiles(), 0);
        }

        UI::MessageDisplayer::deleteInstance();
        // Recent files are kept in the settings, which outlive this row's controller. Without
        // clearing them a refused row would still count the files opened before it.
        controller.clearRecentFiles();
    }

    model::SeparationJobs::set (nullptr);
}

TEST (ProjectOpening, AFileNamedOnlyByTheExtensionTakesItsFoldersName)
{
    settings::SharedSettings settingsHolder;
    settings::setUpStorage (*settingsHolder);
    model_test::FakeSeparationJobs::install();
    const auto folder =
        model_test::makeProjectFolder (test_support::getTemporaryHome().getChildFile ("Named"));
    // The whole file name is the extension, so nothing is left in front of it to serve as a
    // project name.
    const auto file = folder.getChildFile (".kov4r");
    ASSERT_TRUE (corpusFolder().getChildFile ("valid.kov4r").copyFileTo (file));

    {
        // The inner block destroys the controller before the fake jobs are unregistered below.
        model::ModelController controller;
        controller.openProject (file.getFullPathName());

        ASSERT_EQ (controller.getProjectIndices(), juce::Array<int> (0));
        const auto node = controller.getRootHandle().tree.getChildWithName ("0_project");
        EXPECT_EQ (KovraValueTree::getString (node, ids::projectName), "Named");
        EXPECT_EQ (controller.getProject (0)->getName(), "Named");

        controller.saveProject();
    }

    EXPECT_TRUE (folder.getChildFile ("Named.kov4r").existsAsFile());
    // The save writes under the name taken from the folder and removes the file it was opened
    // from, so one project file remains.
    EXPECT_FALSE (file.exists());
    model::SeparationJobs::set (nullptr);
}

TEST (ProjectOpening, AFailureToPlayTheOpenedProjectIsShownAndTheShownProjectStays)
{
    settings::SharedSettings settingsHolder;
    settings::setUpStorage (*settingsHolder);
    model_test::FakeSeparationJobs::install();
    const auto folder =
        model_test::makeProjectFolder (test_support::getTemporaryHome().getChildFile ("unplayable"));
    const auto valid = folder.getChildFile ("valid.kov4r");
    ASSERT_TRUE (corpusFolder().getChildFile ("valid.kov4r").copyFileTo (valid));

    // More stems than the de-bleed filter has channels for: the file opens, but cannot be played.
    // 256 stems once wrapped to none in the filter's 8-bit count.
    for (const auto stemCount : {255, 256})
    {
        SCOPED_TRACE (stemCount);
        juce::String tracks;

        // All tracks name the same voice.wav, so no further audio is needed however many there
        // are.
        for (int i = 0; i < stemCount; ++i)
            tracks << R"(<track type="0" file_name="voice.wav" gain="1.0" solo="0" mute="0" strength="4.0" )"
                   << R"(bypass="1"/>)";

        const auto tooMany = folder.getChildFile ("too-many.kov4r");
        tooMany.replaceWithText (R"(<kovra_stems algorithm="1" kovra_version="4.1">)"
                                 R"(<source file_name="song.wav" activated="0"/><algorithm type="1">)" +
                                 tracks + "</algorithm></kovra_stems>");

        model::ModelController controller;
        const auto root = controller.getRootHandle().tree;
        // Prepares playback as an audio device would, with blocks of 256 samples at 44.1 kHz,
        // before any project is opened. releaseResources() below is the counterpart.
        controller.prepareToPlay (256, 44100.0);
        controller.openProject (valid.getFullPathName());
        ASSERT_EQ (controller.getCurrentProjectIndex(), 0);

        // By now valid.kov4r is project 0 and playing, so this file would become project 1. The
        // checks below look for traces of that index.
        controller.openProject (tooMany.getFullPathName());

        EXPECT_EQ (model_test::shownMessages(), juce::StringArray ("Cannot initialize vesp filter"));
        EXPECT_TRUE (error_handler::readErrorLog().contains ("Cannot initialize vesp filter"));
        EXPECT_EQ (controller.getProjectIndices(), juce::Array<int> (0));
        // The root tree keeps its own list of projects, which has to agree with the controller's.
        EXPECT_EQ (KovraValueTree::getIntArray (root, ids::projects), juce::Array<int> (0));
        EXPECT_FALSE (root.getChildWithName ("1_project").isValid());
        EXPECT_EQ (controller.getCurrentProjectIndex(), 0);
        EXPECT_EQ (KovraValueTree::getInt (root, ids::crtProject), 0);
        // The one entry is valid.kov4r; a file that could not be played is not remembered.
        EXPECT_EQ (controller.getRecentFiles().getNumFiles(), 1);

        model::ProjectSources sources;
        controller.getProject (0)->getPlaybackSources (sources);
        // The mixer must still hold project 0's sources, so the failed switch did not leave it
        // empty or half loaded.
        EXPECT_TRUE (controller.getTransportPlayer().getMixer()->isLoadedFrom (sources));

        controller.releaseResources();
        controller.clearRecentFiles();
        UI::MessageDisplayer::deleteInstance();
    }

    UI::MessageDisplayer::deleteInstance();
    model::SeparationJobs::set (nullptr);
}

TEST (ProjectOpening, OnlyARegularFileOfAProjectsSizeIsRead)
{
    settings::SharedSettings settingsHolder;
    settings::setUpStorage (*settingsHolder);
    model_test::FakeSeparationJobs::install();
    const auto folder =
        model_test::makeProjectFolder (test_support::getTemporaryHome().getChildFile ("unusual"));
    const auto valid = folder.getChildFile ("valid.kov4r");
    ASSERT_TRUE (corpusFolder().getChildFile ("valid.kov4r").copyFileTo (valid));

    // A whole project padded past the size cap: it would open if it were read.
    const auto huge = folder.getChildFile ("huge.kov4r");
    {
        // The block closes the stream, which writes out its buffer, before anything opens the
        // file.
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        out << valid.loadFileAsString();
        // The padding alone is as large as the cap, so the file exceeds it by the length of the
        // project text. Blanks after the root element are valid XML, so size is the one thing that
        // sets this file apart.
        out.writeRepeatedByte (' ', (size_t)model::ProjectFile::maxFileBytes);
    }

    const auto linkToDevice = folder.getChildFile ("zero.kov4r");
    // The device reports a size of 0 but never stops delivering bytes, so a size check alone would
    // let it through and the read would not end.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (linkToDevice, true));

    // A FIFO whose writer hands over a whole project as soon as anybody opens it to read: a reader
    // that waited for it would open the project.
    const auto fifo = folder.getChildFile ("fifo.kov4r");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Set by the test and read by the writer thread, hence atomic.
    std::atomic<bool> stopWriting{false};
    // Between here and join() the test uses EXPECT and no ASSERT: an early return would destroy a
    // thread that is still joinable, which terminates the program.
    std::thread writer (
        [&]
        {
            // A reader that left before the write must not end the test.
            sigset_t pipeSignal;
            sigemptyset (&pipeSignal);
            sigaddset (&pipeSignal, SIGPIPE);
            // Blocks the signal for this thread alone. Writing to a pipe without a reader then
            // fails with an error and the loop carries on.
            pthread_sigmask (SIG_BLOCK, &pipeSignal, nullptr);
            const auto text = valid.loadFileAsString().toStdString();

            while (! stopWriting)
            {
                // With O_NONBLOCK, opening for writing fails at once while nobody reads. A
                // blocking open would wait for a reader that never comes, and join() would hang.
                const auto fd =
                    ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

                if (fd < 0)
                {
                    juce::Thread::sleep (5);
                    continue;
                }

                // A short or failed write needs no handling, because the loop offers the text
                // again to the next reader.
                [[maybe_unused]] const auto written = ::write (fd, text.data(), text.size());
                ::close (fd);
            }
        });

    // All three get the same message as a file that is not XML. For the FIFO, an opened project
    // here would mean that the reader had waited for the writer.
    for (const auto& file : {huge, linkToDevice, fifo})
    {
        SCOPED_TRACE (file.getFileName());
        model::ModelController controller;
        controller.openProject (file.getFullPathName());

        EXPECT_EQ (model_test::shownMessages(), juce::StringArray ("Unable to open save file"));
        EXPECT_TRUE (controller.getProjectIndices().isEmpty());
        UI::MessageDisplayer::deleteInstance();
    }

    stopWriting = true;
    writer.join();

    // A link to a project file opens it.
    const auto link = folder.getChildFile ("link.kov4r");
    // Links as such are not refused: zero.kov4r fails because of what it points at, and this one
    // points at a regular file.
    ASSERT_TRUE (valid.createSymbolicLink (link, true));
    model::ModelController controller;
    controller.openProject (link.getFullPathName());
    EXPECT_EQ (controller.getProjectIndices(), juce::Array<int> (0));
    EXPECT_EQ (model_test::shownMessages(), juce::StringArray());

    UI::MessageDisplayer::deleteInstance();
    model::SeparationJobs::set (nullptr);
}

TEST (ProjectOpening, APathThatIsNotUtf8TextIsRefusedWithWhy)
{
    settings::SharedSettings settingsHolder;
    settings::setUpStorage (*settingsHolder);
    model_test::FakeSeparationJobs::install();

    // "Caf\xe9" is how a Latin-1 system names "Café".
    const auto home = test_support::getTemporaryHome();
    // The byte e9 announces a three-byte UTF-8 sequence, but the name ends right after it, so the
    // path is not valid UTF-8.
    const juce::String folderName (juce::CharPointer_UTF8 ("Caf\xe9"));
    // The folder is filled under a plain name and renamed afterwards, so the preparation does not
    // depend on how the odd name is handled.
    const auto made = model_test::makeProjectFolder (home.getChildFile ("Cafe"));
    ASSERT_TRUE (corpusFolder().getChildFile ("valid.kov4r").copyFileTo (made.getChildFile ("Caf.kov4r")));
    const auto folder = home.getChildFile (folderName);
    ASSERT_TRUE (made.moveFileTo (folder));
    const auto file = folder.getChildFile ("Caf.kov4r");
    // Shows that the path does reach the file, so the refusal below is about its text and not
    // about a missing file.
    ASSERT_TRUE (file.existsAsFile());

    model::ModelController controller;
    controller.openProject (file.getFullPathName());

    // The wording comes from ProjectFile in its English form, so rephrasing it there does not
    // break this test.
    EXPECT_EQ (model_test::shownMessages(),
               juce::StringArray (model::ProjectFile::unrepresentablePath().inEnglish()));
    EXPECT_TRUE (controller.getProjectIndices().isEmpty());
    EXPECT_EQ (controller.getRecentFiles().getNumFiles(), 0);

    UI::MessageDisplayer::deleteInstance();
    model::SeparationJobs::set (nullptr);
}

TEST (ProjectOpening, AMissingFileOrAFolderIsShownAndLeavesNoProject)
{
    const auto home = test_support::getTemporaryHome();
    settings::SharedSettings settingsHolder;
    settings::setUpStorage (*settingsHolder);
    // The second path exists but is a folder, and it gets the same message as the missing file.
    const juce::File paths[] = {home.getChildFile ("nowhere/gone.kov4r"), home};

    for (const auto& path : paths)
    {
        model::ModelController controller;
        controller.openProject (path.getFullPathName());

        EXPECT_EQ (model_test::shownMessages(),
                   juce::StringArray ("No such file : " + path.getFullPathName()));
        EXPECT_TRUE (controller.getProjectIndices().isEmpty());
        EXPECT_FALSE (controller.getRootHandle().tree.getChildWithName ("0_project").isValid());
        UI::MessageDisplayer::deleteInstance();
    }

    // Runs after the loop, when both controllers are already destroyed.
    API::BackgroundWork::stop();
}

} // namespace
