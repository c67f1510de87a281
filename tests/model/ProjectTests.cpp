/*
 * Drives a project through creation, separation requests, results and closing, with a fake job
 * engine in place of the real one. The project publishes its node under an in-memory root tree,
 * and the tests steer it by setting properties on that node or by changing the fake's jobs.
 * Requests take effect as soon as the property is set, while results are collected by a timer, so
 * tests that wait for results pump the message loop until a condition holds. The message displayer
 * and the installed job engine outlive a single test, which is why TearDown resets both.
 */
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/errors/ErrorLog.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/tree/Identifiers.h"
#include "model/Project.h"
#include "support/TestEnvironment.h"
#include "support/model/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using model_test::FakeSeparationJobs;

class ProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Picks project_test, or a numbered name when that one is already taken, so files left by
        // an earlier test can't end up in this one.
        base = test_support::getTemporaryHome().getNonexistentChildFile ("project_test", {}, false);
        source = model_test::writeWav (base.getChildFile ("input/song.wav"));
        folder = base.getChildFile ("session/0");
    }

    void TearDown() override
    {
        // Drops the displayer together with the messages it holds, so shownMessages in the next
        // test starts empty.
        UI::MessageDisplayer::deleteInstance();
        // Runs after the test body's local project has been destroyed, so a closing project still
        // finds the fake engine installed.
        model::SeparationJobs::set (nullptr);
    }

    // The index becomes the prefix of the node type: index 0 makes the project node "0_project".
    KovraValueTree rootHandle (int index = 0) const
    {
        return KovraValueTree::withIndexPrefix (KovraValueTree (root), index);
    }

    // With automaticType -1 creation queues no job; with 0 or more it queues one of that type
    // before returning. The caller owns the project and closes it by letting go of the pointer.
    std::unique_ptr<model::Project> createProject (int automaticType = -1)
    {
        auto project = std::make_unique<model::Project>();
        project->create (rootHandle(), folder, source, 0, automaticType);
        return project;
    }

    /** Lets the result timer run until the condition holds. */
    static bool timerRunsUntil (const std::function<bool()>& done)
    {
        return test_support::pumpMessagesUntil (done);
    }

    juce::ValueTree root{"root"};
    juce::File base, source, folder;
    // gtest builds a new fixture for each test, so the fake is installed before SetUp runs and
    // before a project can ask for jobs.
    FakeSeparationJobs& jobs = FakeSeparationJobs::install();
};

TEST_F (ProjectTest, CreationCopiesTheSourceIntoAFreshFolderAndPublishesTheNode)
{
    // Puts a stray file where the project will be created. The exact listing below then shows that
    // creation empties the folder first.
    model_test::writeWav (folder.getChildFile ("left_over.wav"));

    const auto project = createProject();
    const auto& node = project->getNode();

    juce::StringArray contents;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        contents.add (entry.getFile().getRelativePathFrom (folder));

    EXPECT_EQ (contents, juce::StringArray ("Resources/song.wav"));
    EXPECT_EQ (node.getType().toString(), "0_project");
    EXPECT_EQ (KovraValueTree::getString (node, ids::projectName), "song");
    // The selection is stored as text, and "-1" stands for no separation. The first finished
    // separation replaces it with its type.
    EXPECT_EQ (KovraValueTree::getString (node, ids::selectedSeparation), "-1");
    EXPECT_TRUE (KovraValueTree::getBool (node, ids::statusChanged));
    EXPECT_TRUE (KovraValueTree::getIntArray (node, ids::availableSeparation).isEmpty());
    EXPECT_TRUE (project->isIntact());
    EXPECT_TRUE (project->isNewProject());

    model::ProjectSources sources;
    project->getPlaybackSources (sources);
    EXPECT_EQ (sources.readers.size(), 1u);
    EXPECT_EQ (sources.sampleRate, 100.0f);
}

TEST_F (ProjectTest, FailedCreationRemovesTheFolderAndTheNode)
{
    struct Case
    {
        juce::File source;
        juce::String text;
    };

    // At 100 samples per second the limit of 30 minutes is 1800 x 100 = 180000 samples, so 180100
    // is 1801 seconds, one second too long.
    const auto tooLong = model_test::writeWav (base.getChildFile ("input/long.wav"), 180100);
    const auto notAudio = base.getChildFile ("input/notes.wav");
    notAudio.replaceWithText ("not audio at all");

    const Case cases[] = {
        {tooLong, "Audio sources longer than 30min are not supported"},
        {notAudio, "Unable to create project due to file error"},
        {base.getChildFile ("input/gone.wav"), "Unable to load new source file into project"},
    };

    for (const auto& c : cases)
    {
        // Declared outside the try block so that it is still alive during the checks below. The
        // folder and node must therefore be removed by the failing create itself, not by the
        // destructor.
        model::Project project;
        // Stays empty when create throws nothing, so the comparison with the expected text fails
        // in that case too.
        juce::String text;

        try
        {
            project.create (rootHandle(), folder, c.source, 0, -1);
        }
        catch (const exception::KovraException& failure)
        {
            text = failure.what();
        }

        EXPECT_EQ (text, c.text);
        EXPECT_FALSE (folder.exists()) << c.text;
        EXPECT_EQ (root.getNumChildren(), 0) << c.text;
    }
}

TEST_F (ProjectTest, RequestsFromTheTreeQueueAndCancelJobs)
{
    const auto project = createProject();
    auto node = project->getNode();

    // Writing the property is the request. The project listens to its node and queues both jobs
    // before this call returns, so no pumping is needed.
    KovraValueTree::setIntArray (node, ids::separationToCreate, {1, 3});

    EXPECT_EQ (jobs.jobs.size(), 2u);
    EXPECT_EQ (jobs.jobs[0].type, 1);
    // Results go to a folder named after the type, and the engine reads the project's own copy of
    // the song, not the imported file.
    EXPECT_EQ (jobs.jobs[0].resultDirectory, folder.getChildFile ("Resources/1").getFullPathName());
    EXPECT_EQ (jobs.jobs[1].source, folder.getChildFile ("Resources/song.wav").getFullPathName());
    EXPECT_EQ (KovraValueTree::getIntArray (node, ids::pendingSeparation), juce::Array<int> (1, 3));
    // The request is emptied once handled. A ValueTree reports no change when a property is set to
    // an equal value, so this lets the same types be asked for again.
    EXPECT_TRUE (KovraValueTree::getIntArray (node, ids::separationToCreate).isEmpty());

    // Type 4 has no job: nothing to cancel, but the pending mark still goes.
    KovraValueTree::setIntArray (node, ids::pendingSeparation, {1, 3, 4});
    KovraValueTree::setIntArray (node, ids::separationToCancel, {3, 4});

    // Type 3 was queued second, hence index 1. The job of type 1 must be left running.
    EXPECT_TRUE (jobs.jobs[1].cancelled);
    EXPECT_FALSE (jobs.jobs[0].cancelled);
    EXPECT_EQ (KovraValueTree::getIntArray (node, ids::pendingSeparation), juce::Array<int> (1));
    EXPECT_TRUE (KovraValueTree::getIntArray (node, ids::separationToCancel).isEmpty());
    EXPECT_EQ (project->getJobs().size(), 2u) << "a cancelled job stays until the timer sees it";

    // Cancelling only marked the job. The timer drops it once the engine reports the cancelled
    // state, which the fake needs to be given by hand.
    jobs.jobs[1].state = engine::JobState::cancelled;
    EXPECT_TRUE (timerRunsUntil ([&] { return project->getJobs().size() == 1; }));
}

TEST_F (ProjectTest, ARefusedRequestIsShownAndTheProjectStays)
{
    jobs.refuseQueueing = true;
    // Type 2 is queued during creation, so the refusal happens inside create. It must be handled
    // there: an exception would end the test and lose the project.
    const auto project = createProject (2);

    EXPECT_TRUE (project->getNode().isValid());
    EXPECT_EQ (model_test::shownMessages(),
               juce::StringArray ("Project aborting separation request due to engine error"));
    // The message shown is general; the type that was refused goes to the log.
    EXPECT_TRUE (error_handler::readErrorLog().contains ("Can't queue separation for unknown type : 2"));
}

TEST_F (ProjectTest, FinishedJobsBecomeSeparationsAndTheFirstOneIsSelected)
{
    const auto project = createProject (1);
    auto node = project->getNode();
    // Lies outside the project folder, so finding voice.wav under Resources/1 shows that the
    // results were brought over.
    const auto work = base.getChildFile ("engine/0");

    // Finishes job 0. Each result pairs a file name with its stem type.
    jobs.finish (0, work, {{"voice.wav", 0}, {"other.wav", 4}});
    ASSERT_TRUE (timerRunsUntil ([&] { return project->hasSeparations(); }));

    EXPECT_TRUE (folder.getChildFile ("Resources/1/voice.wav").existsAsFile());
    EXPECT_EQ (KovraValueTree::getString (node, ids::selectedSeparation), "1");
    EXPECT_EQ (KovraValueTree::getIntArray (node, ids::availableSeparation), juce::Array<int> (1));
    EXPECT_TRUE (KovraValueTree::getIntArray (node, ids::pendingSeparation).isEmpty());
    EXPECT_EQ (KovraValueTree::getInt (node, ids::separationCreated), 1);
    // The first separation switches the original off in favour of its stems. Its reader is still
    // handed out, so the sources below count 1 original + 2 stems = 3.
    EXPECT_FALSE (KovraValueTree::getBool (project->getOriginalTrack()->node, ids::activated));
    EXPECT_EQ (project->getSelectedStemTypes(), (std::vector<int>{0, 4}));

    model::ProjectSources sources;
    project->getPlaybackSources (sources);
    EXPECT_EQ (sources.readers.size(), 3u);

    // A second separation changes neither the selection nor the original's switch.
    auto original = project->getOriginalTrack()->node;
    // Switched back on by hand, so that the second separation would be caught if it switched the
    // original off again.
    original.setProperty (ids::activated, true, nullptr);
    KovraValueTree::setIntArray (node, ids::separationToCreate, {3});
    jobs.finish (1, base.getChildFile ("engine/1"), {{"drums.wav", 1}, {"other.wav", 4}});
    ASSERT_TRUE (timerRunsUntil ([&] { return project->getSeparations().size() == 2; }));

    EXPECT_EQ (KovraValueTree::getString (node, ids::selectedSeparation), "1");
    EXPECT_TRUE (KovraValueTree::getBool (project->getOriginalTrack()->node, ids::activated));
    EXPECT_EQ (KovraValueTree::getIntArray (node, ids::availableSeparation), juce::Array<int> (1, 3));
}

TEST_F (ProjectTest, FailuresWhileTakingResultsAreShownAndNeverLeaveTheTimer)
{
    struct Case
    {
        // Makes the fake fail to hand over the results. In the other case the handover works, but
        // a listed file is absent.
        bool failMoving;
        model::SeparationJobs::Results results;
        juce::String shown;
    };

    const Case cases[] = {
        {true, {{"voice.wav", 0}}, "SeparationThread unable to create ressource directory to store result"},
        {false, {{"voice.wav", 0}, {"missing.wav", 4}}, "Unable to create separation due to file error"},
    };

    for (const auto& c : cases)
    {
        const auto project = createProject (1);
        // nextId has already moved past the job just queued. The fake is kept across the rounds,
        // so the id is 0 in the first and 1 in the second.
        const auto jobId = jobs.nextId - 1;
        jobs.failMoving = c.failMoving;
        const auto work = base.getChildFile ("engine").getChildFile (juce::String (jobId));
        jobs.finish (jobId, work, c.results);
        // Leaves a result that is listed but has no file. In the first case there is no such file
        // and this does nothing.
        work.getChildFile ("missing.wav").deleteFile();

        // A failed job is dropped too. Were it kept, the timer would meet it again and the single
        // message expected below could repeat.
        ASSERT_TRUE (timerRunsUntil ([&] { return project->getJobs().empty(); })) << c.shown;

        EXPECT_EQ (model_test::shownMessages(), juce::StringArray (c.shown));
        EXPECT_TRUE (error_handler::readErrorLog().contains (c.shown));
        EXPECT_FALSE (project->hasSeparations());
        EXPECT_TRUE (KovraValueTree::getIntArray (project->getNode(), ids::pendingSeparation).isEmpty());
        EXPECT_TRUE (KovraValueTree::getIntArray (project->getNode(), ids::availableSeparation).isEmpty());
        // The result folder must be gone after a failed import. The check leaves out the case
        // where moving fails.
        EXPECT_FALSE (folder.getChildFile ("Resources/1").exists() && ! c.failMoving);

        UI::MessageDisplayer::deleteInstance();
    }
}

TEST_F (ProjectTest, UnknownJobsStayAndClosingTellsTheEngineAndTheViews)
{
    auto project = createProject (0);
    jobs.jobs.clear(); // the engine no longer knows the job

    // Long enough for the timer to look for the job and not find it, which must not count as
    // finished or failed.
    test_support::pumpMessagesFor (250);
    EXPECT_EQ (project->getJobs().size(), 1u);

    juce::Array<int> pendingSeenAtRemoval;
    // Reads the node inside the removal callback, so it sees what a view would see then: the
    // pending types must be cleared before the node is taken out.
    struct Watcher : juce::ValueTree::Listener
    {
        juce::Array<int>& seen;
        explicit Watcher (juce::Array<int>& s) : seen (s) {}
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override
        {
            seen = KovraValueTree::getIntArray (child, ids::pendingSeparation);
        }
    } watcher (pendingSeenAtRemoval);

    root.addListener (&watcher);
    project.reset();
    // The root outlives the local watcher, so the listener has to come off before the test ends.
    root.removeListener (&watcher);

    EXPECT_EQ (root.getNumChildren(), 0);
    EXPECT_TRUE (pendingSeenAtRemoval.isEmpty());
    EXPECT_EQ (jobs.removedProjects, juce::Array<int> (0));
    EXPECT_TRUE (folder.isDirectory()) << "closing leaves the folder on disk";
}

} // namespace
