/*
 * Asks for separations of a project that was saved, closed and opened again, going through the
 * model controller and the engine while the fixture collects requests and error reports. Both
 * tests take the same path: open a WAV, save it as a project, close it through the tree, open the
 * saved document and write the wanted type into the new node. The work runs in the background, so
 * they pump messages until a request, a message or a report turns up. One test checks which bytes
 * are uploaded, the other that results don't follow a symbolic link out of the project.
 */
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/tree/Identifiers.h"
#include "model/ModelController.h"
#include "service/BackgroundWork.h"
#include "service/auth/TokenStore.h"
#include "support/model/ModelTestSupport.h"
#include "support/service/engine/EngineTestSupport.h"

namespace
{

class ReopenedProjectTest : public engine_test::ServiceFixture
{
protected:
    void TearDown() override
    {
        // Background work ends before the fixture takes down what that work uses. The base
        // TearDown has to be called here because this override replaces it.
        API::BackgroundWork::stop();
        UI::MessageDisplayer::deleteInstance();
        ServiceFixture::TearDown();
    }

    auth_test::ScopedSettings settings;
};

TEST_F (ReopenedProjectTest, ASeparationOfAReopenedProjectUploadsTheOriginalTrack)
{
    auth::storeAccessToken (auth_test::makeTokenExpiringIn (3600));
    const auto song = model_test::writeWav (getSessionFolder().getChildFile ("input/song.wav"), 5000);
    const auto saved = getSessionFolder().getChildFile ("saved/Song");

    model::ModelController controller;
    const auto root = controller.getRootHandle().tree;
    controller.openFiles ({song.getFullPathName()});
    controller.saveCurrentProjectAs (saved);
    // Closing is a request through the tree as well; 0 is the index of the project opened first.
    KovraValueTree::setIntArray (root, ids::projectsToClose, {0});
    ASSERT_TRUE (controller.getProjectIndices().isEmpty());

    controller.openProject (saved.getChildFile ("Song.kov4r").getFullPathName());
    // The reopened project gets index 1: the index of the closed one is not used again.
    ASSERT_EQ (controller.getProjectIndices(), juce::Array<int> (1));

    // As the separation button asks for one.
    KovraValueTree::setIntArray (controller.getProject (1)->getNode(), ids::separationToCreate, {1});

    // An error report ends the wait too, so a failure appears with its text instead of as a bare
    // timeout.
    ASSERT_TRUE (test_support::pumpMessagesUntil (
        [&] { return ! requestsTo ("PUT", "/upload/").isEmpty() || ! reports.empty(); }));

    for (const auto& report : reports)
        ADD_FAILURE() << report.text;

    const auto uploads = requestsTo ("PUT", "/upload/");
    ASSERT_EQ (uploads.size(), 1);
    // Equal hashes show that the upload carries the imported song byte for byte, even after saving
    // and reopening.
    EXPECT_EQ (uploads[0]["body_sha256"].toString(), sha256Of (song));
    EXPECT_EQ (sha256Of (saved.getChildFile ("Resources/song.wav")), sha256Of (song));
}

TEST_F (ReopenedProjectTest, SeparationResultsNeverGoThroughALinkInTheProjectFolder)
{
    auth::storeAccessToken (auth_test::makeTokenExpiringIn (3600));
    const auto song = model_test::writeWav (getSessionFolder().getChildFile ("input/song.wav"), 5000);

    // A link in place of the Drums results folder, and one in place of the resources folder, each
    // to a folder of the user's that holds a file of a result's name.
    for (const juce::String linked : {"Resources/3", "Resources"})
    {
        SCOPED_TRACE (linked);
        // Each round has its own names, so the second doesn't meet the folders or the link of the
        // first.
        const auto name = linked == "Resources" ? "Whole" : "Drums";
        const auto saved = getSessionFolder().getChildFile ("saved").getChildFile (name);
        const auto elsewhere = getSessionFolder().getChildFile ("elsewhere").getChildFile (name);

        model::ModelController controller;
        const auto root = controller.getRootHandle().tree;
        controller.openFiles ({song.getFullPathName()});
        controller.saveCurrentProjectAs (saved);
        KovraValueTree::setIntArray (root, ids::projectsToClose, {0});

        // The place where drums.wav would land through the link: with Resources linked,
        // Resources/3/drums.wav is 3/drums.wav in the target; with Resources/3 linked, it lies
        // directly in the target.
        const auto userFile = linked == "Resources" ? elsewhere.getChildFile ("3/drums.wav")
                                                    : elsewhere.getChildFile ("drums.wav");
        ASSERT_TRUE (userFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (userFile.replaceWithText ("the user's"));

        if (linked == "Resources")
        {
            // The song has to be reachable through the link, or the project would lack its source
            // before a separation could be asked for.
            ASSERT_TRUE (
                saved.getChildFile ("Resources/song.wav").moveFileTo (elsewhere.getChildFile ("song.wav")));
        }

        // A link can't replace a real folder, so the folder goes first. The link is then made by
        // calling the target with the link's place as argument.
        saved.getChildFile (linked).deleteRecursively();
        ASSERT_TRUE (elsewhere.createSymbolicLink (saved.getChildFile (linked), true));

        controller.openProject (saved.getChildFile (juce::String (name) + ".kov4r").getFullPathName());
        ASSERT_EQ (controller.getProjectIndices(), juce::Array<int> (1));
        KovraValueTree::setIntArray (controller.getProject (1)->getNode(), ids::separationToCreate, {3});

        ASSERT_TRUE (test_support::pumpMessagesUntil (
            [&] { return ! model_test::shownMessages().isEmpty() || ! reports.empty(); }));

        for (const auto& report : reports)
            ADD_FAILURE() << report.text;

        // Indexing an empty StringArray gives an empty string, so a round that ended with only a
        // report fails here without crashing.
        EXPECT_TRUE (model_test::shownMessages()[0].endsWith (" is a link to another folder"))
            << model_test::shownMessages().joinIntoString ("\n");
        EXPECT_EQ (userFile.loadFileAsString(), "the user's");
        EXPECT_FALSE (userFile.getSiblingFile ("other.wav").exists());
        EXPECT_FALSE (controller.getProject (1)->hasSeparations());

        // Messages and reports left from this round would satisfy the next round's wait at once.
        UI::MessageDisplayer::deleteInstance();
        reports.clear();
    }
}

} // namespace
