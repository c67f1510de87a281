#include "BuildConfig.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/tree/Identifiers.h"
#include "model/OriginalTrack.h"
#include "support/CapturedAnalytics.h"
#include "support/ComponentProbe.h"
#include "support/ModelTreeFixture.h"
#include "support/RecordingCommandTarget.h"
#include "support/TestEnvironment.h"
#include "support/views/HomePageTestSupport.h"
#include "support/views/TrackAreaFixture.h"

#include <gtest/gtest.h>

using test_support::Overlay;

namespace
{
using Invocation = juce::ApplicationCommandTarget::InvocationInfo;

/** The central frame on a model tree whose model the test plays; its home page never finishes loading,
    so the test decides what the engine reports. */
class CentralFrameViewTest : public ::testing::Test
{
protected:
    UI::CentralFrameView& makeFrame (int width = 1000, int height = 600)
    {
        frame = std::make_unique<UI::CentralFrameView> (tree.rootHandle());
        frame->setSize (width, height);
        frame->setVisible (true);
        return *frame;
    }

    void showProject (int index) { tree.root.setProperty (ids::crtProject, index, nullptr); }

    /** A project whose original track has a short tone behind it, as the track area needs. */
    void addProject (int index, const juce::String& name)
    {
        tree.addProject (index, name);
        auto& track = *originals.emplace_back (std::make_unique<model::OriginalTrack>());
        track.file = std::make_shared<juce::File> (
            views_test::writeTone (test_support::getTemporaryHome().getChildFile (name + ".wav"), 1.0));
        const auto node = KovraValueTree::getChild (
            KovraValueTree::withIndexPrefix (tree.rootHandle(), index), ids::originalTrack);
        KovraValueTree::setPointer (node, ids::file, &track);
    }

    juce::StringArray pathsToOpen() const
    {
        return KovraValueTree::getStringArray (tree.root, ids::pathToOpen);
    }

    /** The frame's native web view, once its engine has started. */
    custom::WebBrowserComponent::NativeWebBrowser& native() { return test_support::nativeBrowserOf (*frame); }

    test_support::SilentServer server;
    const test_support::ScopedHomePage home{server.address()};
    std::vector<std::unique_ptr<model::OriginalTrack>> originals;
    test_support::ModelTreeFixture tree;
    std::unique_ptr<UI::CentralFrameView> frame;
};
} // namespace

TEST_F (CentralFrameViewTest, LaysTheHomePageOutWithTheWebViewOnTheRightAndTheImportTextInTheLeftColumn)
{
    auto& view = makeFrame (1000, 600);

    EXPECT_EQ (view.getWebBrowser().getBounds(), juce::Rectangle<int> (200, 0, 800, 600));
    EXPECT_TRUE (view.getWebBrowser().isVisible());

    // 1000 x (1 - 0.8f) x 0.8 in single-precision steps is just under 160.
    const auto importText = view.getImportLabel().getBounds();
    EXPECT_EQ (importText.getWidth(), 159);
    EXPECT_EQ (importText.getHeight(), 75);
    EXPECT_EQ (importText.getCentreX(), 99);
    EXPECT_EQ (importText.getCentreY(), 300);

    // The overlay stands centred in the web view's area, top to bottom.
    const auto welcome = view.getWelcomeLabel().getBounds();
    const auto logo = view.getLogoImage().getBounds();
    const auto status = view.getStatusLabel().getBounds();
    EXPECT_EQ (welcome.getCentreX(), 600);
    EXPECT_EQ (logo.getCentreX(), 600);
    EXPECT_EQ (status.getCentreX(), 600);
    EXPECT_EQ (welcome.getWidth(), 400);
    EXPECT_EQ (logo.getWidth(), 300);
    EXPECT_EQ (logo.getHeight(), 35);
    EXPECT_EQ (logo.getY() - welcome.getBottom(), 20);
    EXPECT_EQ (status.getY() - logo.getBottom(), 20);
    EXPECT_NEAR (welcome.getY(), 600 - status.getBottom(), 1);

    EXPECT_EQ (view.getLogoFrames().size(), 120u);
    EXPECT_EQ (view.getLogoFrames()[0].getBounds(), juce::Rectangle<int> (0, 0, 300, 35));
    EXPECT_EQ (view.getStatusLabel().getText(), "connecting...");
    EXPECT_EQ (test_support::overlayOf (view), Overlay::connecting);
}

TEST_F (CentralFrameViewTest, AProjectShowsItsTrackAreaMadeAnewOnEveryChange)
{
    addProject (0, "First");
    addProject (1, "Second");
    auto& view = makeFrame();
    const auto cache = view.getThumbnailCache();

    showProject (0);
    auto* first = view.getTrackMixerView();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getBounds(), view.getLocalBounds());
    EXPECT_FALSE (view.getWebBrowser().isVisible());
    EXPECT_TRUE (view.getWebBrowser().getBounds().isEmpty());
    EXPECT_EQ (test_support::overlayOf (view), Overlay::pageShown);

    // The overlay stays in front of a track area; the import text and the web view behind it.
    const auto& children = view.getChildren();
    EXPECT_LT (children.indexOf (first), children.indexOf (&view.getWelcomeLabel()));
    EXPECT_GT (children.indexOf (first), children.indexOf (&view.getImportLabel()));

    showProject (1);
    ASSERT_NE (view.getTrackMixerView(), nullptr);
    EXPECT_EQ (view.getNumChildComponents(), 6) << "the first project's track area is gone";
    EXPECT_EQ (view.getThumbnailCache(), cache);

    showProject (-1);
    EXPECT_EQ (view.getTrackMixerView(), nullptr);
    EXPECT_TRUE (view.getWebBrowser().isVisible());
    EXPECT_EQ (view.getWebBrowser().getBounds(), juce::Rectangle<int> (200, 0, 800, 600));
    EXPECT_EQ (test_support::overlayOf (view), Overlay::connecting);
    EXPECT_EQ (view.getThumbnailCache(), cache);
    EXPECT_EQ (view.getThumbnailCache()->getTimeSliceThread().getThreadName(), "thumb cache");
}

TEST_F (CentralFrameViewTest, GoingHomeAgainShowsWhatThePageDidAtTheFirstTick)
{
    addProject (0, "Song");

    // Loaded: the overlay is gone again within one tick.
    auto& loaded = makeFrame();
    native().pageFinishedLoading (server.address());
    test_support::tick (loaded);
    showProject (0);
    showProject (-1);
    EXPECT_TRUE (loaded.isTimerRunning());
    test_support::tick (loaded);
    EXPECT_EQ (test_support::overlayOf (loaded), Overlay::pageShown);

    // Failed: the failure comes back at the first tick.
    showProject (-1);
    auto& failed = makeFrame();
    native().pageLoadHadNetworkError ("Could not connect");
    test_support::tick (failed);
    showProject (0);
    showProject (-1);
    EXPECT_EQ (failed.getStatusLabel().getText(), "connecting...");
    test_support::tick (failed);
    EXPECT_EQ (test_support::overlayOf (failed), Overlay::failed);
    EXPECT_EQ (failed.getStatusLabel().getText(), "(verify your internet connection)");
}

TEST_F (CentralFrameViewTest, TheAnimationLoopsOverTheLogoFramesWhileConnecting)
{
    auto& view = makeFrame();
    const auto& frames = view.getLogoFrames();

    for (size_t i = 0; i < frames.size(); ++i)
    {
        view.timerCallback();
        ASSERT_TRUE (view.getLogoImage().getImage() == frames[i]) << i;
    }

    view.timerCallback();
    EXPECT_TRUE (view.getLogoImage().getImage() == frames[0]) << "the cycle starts again";
}

TEST_F (CentralFrameViewTest, DroppedAudioFilesAreListedForImportAndAnythingElseIsRefused)
{
    struct DropCase
    {
        juce::StringArray files;
        bool accepted;
    };

    const DropCase cases[] = {
        {{"/music/a.wav", "/music/b.flac"}, true},
        {{"/music/c.mp3", "/music/d.ogg", "/music/e.aiff", "/music/f.aif", "/music/g.caf", "/music/h.au"},
         true},
        {{}, true},
        {{"/music/a.wav", "/music/notes.txt"}, false},
        {{"/music/SHOUT.WAV"}, false},
        {{"/music/project.kov4r"}, false},
    };

    auto& view = makeFrame();
    test_support::CapturedAnalytics analytics;
    tree.root.setProperty (ids::pathToOpen, juce::StringArray ({"/music/earlier.wav"}), nullptr);

    for (const auto& c : cases)
    {
        EXPECT_EQ (view.isInterestedInFileDrag (c.files), c.accepted) << c.files.joinIntoString (" ");

        if (! c.accepted || c.files.isEmpty())
            continue;

        const auto before = pathsToOpen();
        analytics.events.clear();
        view.filesDropped (c.files, 10, 10);

        auto expected = before;
        expected.addArray (c.files);
        EXPECT_EQ (pathsToOpen(), expected);
        EXPECT_EQ (analytics.names(), juce::StringArray ({"drag_import"}));
        EXPECT_EQ (analytics.events[0].type, 0);
    }
}

TEST_F (CentralFrameViewTest, AClickInTheLeftColumnAsksForAnImportButNotOneOnTheOverlay)
{
    test_support::RecordingCommandTarget commands{CommandIDs::importAudioFile};
    auto& view = makeFrame();

    // The import text lets clicks through to the frame; the "Welcome to" line keeps its own.
    EXPECT_EQ (view.getComponentAt (view.getImportLabel().getBounds().getCentre()), &view);
    EXPECT_EQ (view.getComponentAt (view.getWelcomeLabel().getBounds().getCentre()), &view.getWelcomeLabel());

    view.mouseUp (test_support::mouseEventAt (view, {50, 500}));
    test_support::pumpMessagesUntil ([&commands] { return ! commands.records.empty(); });
    ASSERT_EQ (commands.records.size(), 1u);
    EXPECT_EQ (commands.records[0].id, CommandIDs::importAudioFile);
    EXPECT_EQ (commands.records[0].method, Invocation::direct);
}

TEST_F (CentralFrameViewTest, OwnsRefreshHomePageWhichReloadsEvenBehindAProject)
{
    addProject (0, "Song");
    auto& view = makeFrame();
    test_support::CapturedAnalytics analytics;

    juce::Array<juce::CommandID> commands;
    view.getAllCommands (commands);
    EXPECT_EQ (commands, juce::Array<juce::CommandID> ({CommandIDs::refreshHomePage}));

    juce::ApplicationCommandInfo info (CommandIDs::refreshHomePage);
    view.getCommandInfo (CommandIDs::refreshHomePage, info);
    EXPECT_EQ (info.shortName, "Refresh Home Page");
    EXPECT_EQ (info.description, "Refresh Home Page");
    EXPECT_EQ (info.categoryName, "HomePage");

    showProject (0);
    EXPECT_TRUE (view.perform (Invocation (CommandIDs::refreshHomePage)));
    EXPECT_FALSE (view.perform (Invocation (CommandIDs::importAudioFile)));
    EXPECT_EQ (analytics.names(), juce::StringArray ({"homepage_selection"}));
    EXPECT_EQ (analytics.events[0].parameters.size(), 0);
}

TEST_F (CentralFrameViewTest, TheWebViewLeavesTheWindowWhileSomethingMustShowOverIt)
{
    auto& view = makeFrame();
    native().pageFinishedLoading (server.address());
    test_support::pumpMessagesFor (30);
    ASSERT_EQ (native().getParentComponent(), &view.getWebBrowser());

    view.setWebViewCovered (true);
    EXPECT_FALSE (view.getWebBrowser().isVisible());
    EXPECT_EQ (native().getParentComponent(), nullptr);

    view.setWebViewCovered (false);
    EXPECT_EQ (native().getParentComponent(), &view.getWebBrowser());
}

TEST (HomePageSelector, OffersThreeHomePagesOfWhichProdStaysSelected)
{
    auto* selector = UI::HomePageSelector::getInstance();
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (UI::HomePageSelector::getInstance(), selector);

    juce::Array<juce::CommandID> commands;
    selector->getAllCommands (commands);
    EXPECT_EQ (commands,
               juce::Array<juce::CommandID> ({CommandIDs::useTestingHomePage, CommandIDs::useInsidersHomePage,
                                              CommandIDs::useProdHomePage}));

    for (const auto id : commands)
    {
        EXPECT_TRUE (selector->perform (Invocation (id)));

        juce::ApplicationCommandInfo info (id);
        selector->getCommandInfo (id, info);
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isTicked) != 0,
                   id == CommandIDs::useProdHomePage)
            << id;
    }

    EXPECT_EQ (selector->getSelectedHomePage(), 2);
    EXPECT_FALSE (selector->perform (Invocation (CommandIDs::refreshHomePage)));

    juce::String address = "unchanged";
    selector->getHomePageUrl (address);
    EXPECT_EQ (address, build_config::homePageUrl);
    EXPECT_EQ (UI::HomePageSelector::getAddressOf (0), build_config::homePageUrl);
    EXPECT_EQ (UI::HomePageSelector::getAddressOf (3), "");

    const test_support::ScopedHomePage fixture ("file:///srv/home.html");
    selector->getHomePageUrl (address);
    EXPECT_EQ (address, "file:///srv/home.html");
}
