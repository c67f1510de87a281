/*
 * Runs ExportJob from request to result and checks the files it leaves, the message boxes it
 * shows, the usage events it logs and what it does to playback. The fixture joins a project on
 * disk, a Document through which the job reaches that project and its player, and an analytics
 * destination that records events. startExport() works on a thread of its own, so the tests pump
 * messages until isExporting() turns false and then a little longer for posted boxes. Failures are
 * provoked for real, with a missing tool, a script that exits with an error, a file size limit and
 * an impossible bit depth.
 */
#include <gtest/gtest.h>
#include <juce_analytics/juce_analytics.h>

#include "export/ExportFormats.h"
#include "export/ExportJob.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/dialogs/StatusView.h"
#include "foundation/tree/Identifiers.h"
#include "support/TestEnvironment.h"
#include "support/export/ExportProject.h"

#include <atomic>
#include <csignal>
#include <mutex>

using export_test::ExportProject;

namespace
{
/** Usage events as they reach the framework's analytics, from whichever thread logs them. */
struct RecordedEvents
{
    struct Event
    {
        juce::String name;
        int type;
        juce::StringPairArray parameters;
    };

    struct Destination final : public juce::AnalyticsDestination
    {
        explicit Destination (RecordedEvents& o) : owner (o) {}

        void logEvent (const AnalyticsEvent& e) override
        {
            // Events can arrive on the export thread while the test's thread reads the list, so
            // both sides take the same lock.
            const std::lock_guard<std::mutex> guard (owner.mutex);
            owner.events.push_back ({e.name, e.eventType, e.parameters});
        }

        RecordedEvents& owner;
    };

    // juce::Analytics takes ownership of the destination, so nothing here deletes it by hand.
    RecordedEvents() { juce::Analytics::getInstance()->addDestination (new Destination (*this)); }
    // Clearing the list deletes the destination, which refers to this object, before the mutex and
    // the events are gone.
    ~RecordedEvents() { juce::Analytics::getInstance()->getDestinations().clear(); }

    // Hands over the events and leaves the list empty, so a second call returns only what was
    // logged in between.
    std::vector<Event> take()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return std::exchange (events, {});
    }

    std::vector<juce::String> takeNames()
    {
        std::vector<juce::String> names;

        for (const auto& e : take())
            names.push_back (e.name);

        return names;
    }

    std::mutex mutex;
    std::vector<Event> events;
};

/** The model controller's side of the job: the current project and its player. */
struct Document final : public model::ExportJob::Document
{
    explicit Document (ExportProject& p) : project (p) {}

    KovraValueTree getCurrentProject() override
    {
        // An invalid tree tells the job that no project is open.
        return hasProject ? project.projectHandle() : KovraValueTree (juce::ValueTree());
    }

    model::TransportPlayer& getTransportPlayer() override { return project.player; }

    ExportProject& project;
    bool hasProject = true;
};

/** Catches what the framework logs, such as a thread stopped by force. */
struct CapturedLog final : public juce::Logger
{
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    // JUCE keeps a bare pointer to the current logger, so it has to be reset before this object
    // goes away.
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> guard (mutex);
        text << message << "\n";
    }

    std::mutex mutex;
    juce::String text;
};

struct JobFixture
{
    explicit JobFixture (int numStems = 4, int lengthInSamples = 22050,
                         const juce::StringPairArray& metadata = {})
        : project (numStems, 2, lengthInSamples, metadata)
    {
        // Creates the displayer on the test's thread before an export thread exists that might
        // want to show a box.
        UI::MessageDisplayer::getInstance();
    }

    ~JobFixture() { UI::MessageDisplayer::deleteInstance(); }

    // Asks for everything: the mix and all stems, at the project's own rate. Tests then narrow
    // their copy. The stem vectors hold one entry per stem in the same order, so index 2 means the
    // same stem in stemSelected, stemActive and stemFiles.
    model::ExportRequest request (int format) const
    {
        model::ExportRequest r;
        r.format = format;
        r.mix.file = project.output.getChildFile ("song_mix" + model::exportFormatExtensions[(size_t)format]);
        r.mix.selected = true;
        r.stemSelected.assign ((size_t)project.numStems, true);
        r.stemActive.assign ((size_t)project.numStems, true);
        r.stemFiles = project.stemFilesFor (model::exportFormatExtensions[(size_t)format]);
        r.sampleRate = ExportProject::rate;
        r.bitDepth = 24;
        r.qualityIndex = format == model::mp3Format ? 23 : 0;
        return r;
    }

    // Takes the request by value, so the caller keeps its own copy and can look up the file paths
    // after the export.
    void run (model::ExportRequest r)
    {
        job.startExport (std::move (r));
        ASSERT_TRUE (test_support::pumpMessagesUntil ([this] { return ! job.isExporting(); }));
        // Boxes from the export thread arrive as posted messages.
        test_support::pumpMessagesFor (50);
    }

    /** The message of the warning box shown under the id, or empty. */
    static juce::String shownMessage (int id = 0)
    {
        auto* dialog = UI::MessageDisplayer::getInstance()->getDialog (id);
        return dialog != nullptr ? dialog->getView()->getMessageLabel().getText() : juce::String();
    }

    void startPlaying()
    {
        auto node = project.root.getChildWithName (ids::transportPlayer);
        node.setProperty (ids::transportState, 2, nullptr);
        ASSERT_TRUE (test_support::pumpMessagesUntil ([this] { return project.player.getState() == 3; }));
    }

    // Counts folders as well as files directly inside the output folder, so leftovers of a broken
    // export are noticed whatever their names are.
    int outputFileCount() const
    {
        return project.output.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    }

    // The order of these members matters: the job refers to the document and the document to the
    // project, and as the last member the job is destroyed first, while both still exist.
    ExportProject project;
    Document document{project};
    RecordedEvents recorded;
    model::ExportJob job{document};
};

juce::File writeScript (const juce::File& file, const juce::String& body)
{
    file.getParentDirectory().createDirectory();
    // The text is written without a byte order mark and with plain newlines, since the system
    // recognises a script by "#!" as its very first bytes and a carriage return would become part
    // of the interpreter's path.
    file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
    file.setExecutePermission (true);
    return file;
}
} // namespace

TEST (ExportJob, SuccessWritesTheFilesAndLogsTheEventsInOrder)
{
    JobFixture f;
    f.project.stemNode (1).setProperty (ids::gain, 0.5, nullptr);
    auto r = f.request (model::wavFormat);
    // With stem 2 left out, its file must not appear and only three of the four stems get an
    // event. The label stays "4 Stems", because it gives the size of the separation and not the
    // number of files written.
    r.stemSelected[2] = false;
    f.run (r);

    EXPECT_DOUBLE_EQ (f.job.getExportProgress(), 1.0);
    EXPECT_TRUE (r.mix.file.existsAsFile());
    EXPECT_TRUE (r.stemFiles[0].existsAsFile());
    EXPECT_FALSE (r.stemFiles[2].existsAsFile());
    EXPECT_TRUE (f.shownMessage().isEmpty());

    const auto events = f.recorded.take();
    const std::vector<juce::String> expected{
        "export_selection_whole_track", "export_format_wav", "export_type_mix",
        "export_type_vocals",           "export_type_drums", "export_type_backing"};
    ASSERT_EQ (events.size(), expected.size());

    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ (events[i].name, expected[i]);
        EXPECT_EQ (events[i].type, 2);
        EXPECT_EQ (events[i].parameters["label"], "4 Stems");
    }

    // The gain changed on stem 1 is reported with the mix, at index 2, and not with the vocals at
    // index 3, whose gain was left alone.
    EXPECT_EQ (events[2].parameters["gains_modified"], "gains_modified");
    EXPECT_FALSE (events[3].parameters.containsKey ("gains_modified"));
}

TEST (ExportJob, NiStemSuccessLogsEveryStemOfTheSeparation)
{
    JobFixture f (2);
    auto r = f.request (model::niStemFormat);
    // For this format the stem choice does not decide what is logged: with neither stem selected,
    // the list below still has an event for both.
    r.stemSelected = {false, false};
    f.run (r);

    EXPECT_DOUBLE_EQ (f.job.getExportProgress(), 1.0);
    EXPECT_TRUE (r.mix.file.existsAsFile());
    EXPECT_EQ (f.recorded.takeNames(),
               (std::vector<juce::String>{"export_selection_whole_track", "export_format_nistem",
                                          "export_type_mix", "export_type_vocals", "export_type_drums"}));
}

TEST (ExportJob, NiStemExportedTwiceInQuickSuccessionSucceedsBothTimes)
{
    JobFixture f (2);
    auto r = f.request (model::niStemFormat);
    r.stemSelected = {false, false};

    // The second run meets the output file of the first one and a job whose thread has just
    // finished; neither may make it fail.
    for (int run = 0; run < 2; ++run)
    {
        f.run (r);
        EXPECT_DOUBLE_EQ (f.job.getExportProgress(), 1.0) << "run " << run;
        EXPECT_TRUE (f.shownMessage().isEmpty()) << "run " << run << ": " << f.shownMessage();
    }
}

TEST (ExportJob, OriginalMetadataReachesFilesOfItsOwnFormatOnly)
{
    juce::StringPairArray metadata;
    metadata.set (juce::WavAudioFormat::bwavDescription, "session take 3");
    JobFixture f (2, 22050, metadata);

    // Two exports in a row from one job: the second replaces the first's finished thread.
    for (const auto format : {model::wavFormat, model::aiffFormat})
    {
        auto r = f.request (format);
        // Only the mix is written, as it is the one file read back below.
        r.stemSelected = {false, false};
        f.run (r);
        ASSERT_DOUBLE_EQ (f.job.getExportProgress(), 1.0);

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (r.mix.file));
        ASSERT_NE (reader, nullptr);
        // A StringPairArray returns an empty string for a key it lacks, so the AIFF file passes
        // when the description was not carried over.
        EXPECT_EQ (reader->metadataValues[juce::WavAudioFormat::bwavDescription],
                   format == model::wavFormat ? "session take 3" : "");
    }
}

TEST (ExportJob, PlaybackIsPausedForTheExportAndResumedAfterIt)
{
    JobFixture f;
    f.startPlaying();

    // The views follow the state on the message thread only.
    juce::Array<int> states;
    // Atomic because a callback on another thread, the very case being looked for, would change it
    // while the test's thread is running.
    std::atomic<int> heardElsewhere{0};
    struct StateListener final : juce::ValueTree::Listener
    {
        StateListener (juce::Array<int>& s, std::atomic<int>& e) : seen (s), elsewhere (e) {}
        void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
        {
            if (property != ids::transportState)
                return;

            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++elsewhere;

            seen.add (node[property]);
        }
        juce::Array<int>& seen;
        std::atomic<int>& elsewhere;
    } listener (states, heardElsewhere);

    auto node = f.project.root.getChildWithName (ids::transportPlayer);
    // Attached after playback has started, so a 1 among the recorded states can only come from the
    // export's pause.
    node.addListener (&listener);
    f.run (f.request (model::wavFormat));
    // Resuming passes through state 2 and needs more messages, so playback may not be back at 3
    // when run() returns.
    test_support::pumpMessagesUntil ([&] { return f.project.player.getState() == 3; });
    node.removeListener (&listener);

    EXPECT_TRUE (states.contains (1)) << "paused";
    EXPECT_EQ (heardElsewhere.load(), 0) << "the state changed on the export thread";
    EXPECT_EQ (f.project.player.getState(), 3) << "playing again";
    EXPECT_EQ ((int)node[ids::transportState], 3);
    EXPECT_DOUBLE_EQ (f.job.getExportProgress(), 1.0);
}

TEST (ExportJob, CancelLeavesNoFileLogsNothingAndResumesPlayback)
{
    // Twenty seconds in four stems give the export enough work that the cancel at a tenth of its
    // progress comes well before the end.
    JobFixture f (4, 44100 * 20);
    f.startPlaying();
    f.job.startExport (f.request (model::wavFormat));

    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return f.job.getExportProgress() > 0.1; }));
    f.job.cancelExport();
    // cancelExport() only asks for the end. The thread may still be writing when it returns, so
    // files and events are checked after the job has reported itself finished.
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return ! f.job.isExporting(); }));
    test_support::pumpMessagesUntil ([&] { return f.project.player.getState() == 3; });

    EXPECT_EQ (f.outputFileCount(), 0);
    EXPECT_TRUE (f.recorded.take().empty());
    // A progress below 0.9 shows that the export was really cut short and had not completed before
    // the cancel took effect.
    EXPECT_LT (f.job.getExportProgress(), 0.9);
    EXPECT_EQ (f.project.player.getState(), 3);
}

TEST (ExportJob, FailuresShowTheirMessageAndLogExportFailed)
{
    // One way to fail: setUp spoils the job or the request before the run, while message is built
    // after it, because the expected text contains paths that differ for each fixture.
    struct Case
    {
        const char* name;
        int format;
        std::function<void (JobFixture&, model::ExportRequest&)> setUp;
        std::function<juce::String (const JobFixture&, const model::ExportRequest&)> message;
        std::vector<juce::String> events;
    };

    const auto tool = [] (const JobFixture& f)
    { return f.project.scratch.get().getChildFile ("tool/ni-stem"); };

    const Case cases[] = {
        {"tool missing",
         model::niStemFormat,
         [&] (JobFixture& f, model::ExportRequest&) { f.job.setNiStemTool (tool (f)); },
         [&] (const JobFixture& f, const model::ExportRequest&)
         { return "Export failed, can not found nistem app file " + tool (f).getFullPathName() + "."; },
         {"export_failed"}},
        {"tool failing",
         model::niStemFormat,
         [&] (JobFixture& f, model::ExportRequest&)
         { f.job.setNiStemTool (writeScript (tool (f), "exit 1")); },
         [] (const JobFixture&, const model::ExportRequest&)
         { return juce::String ("Export failed, call to nistem app did not worked."); },
         {"export_failed"}},
        {"disk full",
         model::wavFormat,
         [] (JobFixture&, model::ExportRequest&) {},
         [] (const JobFixture&, const model::ExportRequest& r)
         {
             // Every file reaches the limit; whichever does first is named.
             return "Export failed, can not perform action on file " +
                    r.mix.file.getParentDirectory().getFullPathName();
         },
         {"export_failed"}},
        {"no writer",
         model::wavFormat,
         [] (JobFixture&, model::ExportRequest& r) { r.bitDepth = 12; },
         [] (const JobFixture&, const model::ExportRequest&)
         { return juce::String ("Export failed. Please contact support."); },
         {"export_failed_due_to_writer_creation", "export_failed"}},
    };

    for (const auto& c : cases)
    {
        JobFixture f (2, 44100 * 2);
        auto r = f.request (c.format);
        c.setUp (f, r);

        {
            // The limit exists only while the export runs and is gone before the checks. Two
            // seconds of stereo at 44100 Hz and 24 bits take 529200 bytes, over ten times the
            // 50000 allowed, so writing cannot complete.
            std::unique_ptr<export_test::ScopedFileSizeLimit> limit;

            if (juce::String (c.name) == "disk full")
                limit = std::make_unique<export_test::ScopedFileSizeLimit> (50000);

            f.run (r);
        }

        // Only the beginning is compared, since the disk-full row can name just the folder: which
        // file reaches the limit first depends on the run.
        EXPECT_TRUE (f.shownMessage().startsWith (c.message (f, r))) << c.name << ": " << f.shownMessage();
        EXPECT_LT (f.job.getExportProgress(), 1.0) << c.name;

        const auto events = f.recorded.take();
        std::vector<juce::String> names;

        for (const auto& e : events)
            names.push_back (e.name);

        EXPECT_EQ (names, c.events) << c.name;

        if (names.size() == 2)
        {
            // Only the row with a bit depth of 12 logs two events. The first has type 4 instead of
            // the 2 of the success events, and its label spells out the writer that could not be
            // made: 44100 Hz, two channels, 12 bits.
            EXPECT_EQ (events[0].type, 4);
            EXPECT_TRUE (events[0].parameters["label"].startsWith ("4 Stems Wav 44100 Chan2 bps12"))
                << events[0].parameters["label"];
        }

        // Nothing of a failed export is left but the NI Stem parts the tool was given.
        if (c.format != model::niStemFormat)
        {
            EXPECT_EQ (f.outputFileCount(), 0) << c.name;
        }
    }
}

TEST (ExportJob, NothingChosenOrNoProjectWritesNothingAndLogsNothing)
{
    JobFixture f;
    auto r = f.request (model::wavFormat);
    r.mix.selected = false;
    r.stemSelected.assign (4, false);
    f.run (r);

    EXPECT_EQ (f.shownMessage(), "Nothing to export. Choose the mix or at least one stem.");
    EXPECT_LT (f.job.getExportProgress(), 1.0);

    // The same job now gets a complete request but no project. The two checks after this run cover
    // both attempts, as nothing was cleared in between.
    f.document.hasProject = false;
    f.run (f.request (model::wavFormat));

    EXPECT_EQ (f.outputFileCount(), 0);
    EXPECT_TRUE (f.recorded.take().empty());
}

TEST (ExportJob, ClosingDuringTheToolStopsItWithoutKillingTheThread)
{
    // Declared first and so destroyed last, which keeps it listening until the fixture and its
    // threads are gone.
    CapturedLog log;
    JobFixture f (2);
    const auto pidFile = f.project.scratch.get().getChildFile ("tool.pid");
    // A job of its own instead of the fixture's, so that the test can destroy it in the middle of
    // an export.
    auto job = std::make_unique<model::ExportJob> (f.document);
    // The shell writes its process id and then exec replaces it with sleep under the same id, so
    // the number in the file is that of the process the job has to stop. Sixty seconds are far
    // longer than the test takes, so the tool does not end by itself.
    job->setNiStemTool (writeScript (f.project.scratch.get().getChildFile ("tool/ni-stem"),
                                     "echo $$ > '" + pidFile.getFullPathName() + "'\nexec sleep 60"));

    job->startExport (f.request (model::niStemFormat));
    // The shell creates the file before echo fills it, so the wait is for content and not for the
    // file to exist.
    ASSERT_TRUE (
        test_support::pumpMessagesUntil ([&] { return pidFile.loadFileAsString().trim().isNotEmpty(); }));
    const auto pid = pidFile.loadFileAsString().trim().getIntValue();

    // What the program does when it closes during an export.
    job.reset();

    // Signal 0 is not delivered; kill() merely reports whether the process can be reached, and a
    // result other than 0 means that it is gone.
    EXPECT_NE (::kill (pid, 0), 0) << "the tool still runs";
    // JUCE logs this text when a thread does not end within its timeout and is killed, so its
    // absence shows that the export thread left by itself.
    EXPECT_FALSE (log.text.contains ("killing thread by force")) << log.text;
    EXPECT_EQ (f.outputFileCount(), 0);
}
