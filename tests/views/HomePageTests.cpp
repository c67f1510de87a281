#include "foundation/commands/CommandIDs.h"
#include "foundation/errors/ErrorLog.h"
#include "foundation/platform/ProcFile.h"
#include "foundation/platform/WebViewHelper.h"
#include "support/CapturedAnalytics.h"
#include "support/ClosedPort.h"
#include "support/EnumPrinters.h"
#include "support/ModelTreeFixture.h"
#include "support/PrivateDisplay.h"
#include "support/RecordingLauncher.h"
#include "support/SpawnedProgram.h"
#include "support/TestEnvironment.h"
#include "support/XEvents.h"
#include "support/views/HomePageTestSupport.h"
#include "views/HomePagePolicy.h"
#include "views/WebBrowserReleaser.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>
#include <vector>

using test_support::Overlay;
using test_support::pumpMessagesUntil;

namespace
{
using Navigation = custom::HomePagePolicy::Navigation;

struct PolicyCase
{
    const char* address;
    Navigation expected;
};

constexpr const char* failureText = "(verify your internet connection)";

/** The /proc folder of this process's web view reader thread; a missing folder when there is none. */
juce::File readerTask()
{
    for (const auto& task :
         juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == platform::WebViewHelper::readerThreadName)
            return task;

    return juce::File ("/proc/self/task/none");
}

/** The process and every process it started, however deep; the web engine's helper starts its own. */
std::vector<pid_t> withDescendants (pid_t root)
{
    std::vector<pid_t> family{root};

    for (size_t i = 0; i < family.size(); ++i)
        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
            if (const auto name = entry.getFileName(); name.containsOnly ("0123456789"))
            {
                const auto stat =
                    platform::readProcFile (entry.getChildFile ("stat").getFullPathName().toStdString());
                const auto fields = juce::StringArray::fromTokens (
                    juce::String (stat).fromLastOccurrenceOf (")", false, false).trim(), true);

                if (fields.size() > 1 && fields[1].getIntValue() == family[i])
                    family.push_back (name.getIntValue());
            }

    return family;
}

/** Names a thread of this process anew (files of /proc are written in place, never replaced). */
bool renameTask (const juce::File& task, const char* name)
{
    std::ofstream comm (task.getChildFile ("comm").getFullPathName().toStdString());
    comm << name;
    comm.flush();
    return comm.good();
}

/** CPU time, in ms, used so far by this process's web view reader thread, or -1. */
double readerCpuMs()
{
    if (const auto task = readerTask(); task.exists())
    {
        // The fields after the command's closing parenthesis start with the state (field 3), so user
        // and system time (fields 14 and 15) are the 12th and 13th of them.
        const auto stat =
            task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false);
        const auto fields = juce::StringArray::fromTokens (stat, " ", {});

        if (fields.size() < 13)
            return -1.0;

        const auto ticks = fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
        return 1000.0 * (double)ticks / (double)::sysconf (_SC_CLK_TCK);
    }

    return -1.0;
}

/** The central frame on a model tree, its home page pointed at an address of the test's choice. */
class HomePageTest : public ::testing::Test
{
protected:
    UI::CentralFrameView& makeFrame (const juce::String& homeAddress)
    {
        frame.reset();
        home.reset();
        home = std::make_unique<test_support::ScopedHomePage> (homeAddress);
        frame = std::make_unique<UI::CentralFrameView> (tree.rootHandle());
        frame->setSize (1000, 600);
        return *frame;
    }

    /** The frame's native web view, once its engine has started. */
    custom::WebBrowserComponent::NativeWebBrowser& native() { return test_support::nativeBrowserOf (*frame); }

    bool overlayBecomes (Overlay state)
    {
        return pumpMessagesUntil ([this, state] { return test_support::overlayOf (*frame) == state; });
    }

    juce::File writeFixturePage (const juce::String& body = "Members")
    {
        const auto page = test_support::getTemporaryHome().getChildFile ("home-page/index.html");
        page.getParentDirectory().createDirectory();
        page.replaceWithText ("<html><body style=\"margin:0;background:#1d2026;color:#ededed\">" + body +
                              "</body></html>");
        return page;
    }

    test_support::ModelTreeFixture tree;
    std::unique_ptr<test_support::ScopedHomePage> home;
    std::unique_ptr<UI::CentralFrameView> frame;
};
} // namespace

TEST (HomePagePolicy, KeepsTheViewOnTheHomeOriginAndSendsPlainLinksToTheBrowser)
{
    const custom::HomePagePolicy policy ("https://maker.example/member", false);
    ASSERT_TRUE (policy.isHomeLoadable());

    const PolicyCase cases[] = {
        {"https://maker.example/member", Navigation::load},
        {"https://MAKER.example:443/member/news?page=2#top", Navigation::load},
        {"about:blank", Navigation::load},
        {"https://maker.example:8443/member", Navigation::openInBrowser},
        {"http://maker.example/member", Navigation::openInBrowser},
        {"https://elsewhere.example/", Navigation::openInBrowser},
        {"mailto:members@maker.example", Navigation::openInBrowser},
        // A host dressed up with user information is neither the home page nor a plain link.
        {"https://maker.example@elsewhere.example/", Navigation::drop},
        {"https://maker.example:443@elsewhere.example/", Navigation::drop},
        {"file:///etc/passwd", Navigation::drop},
        {"javascript:alert(1)", Navigation::drop},
        {"kovra4stems://auth/callback?code=1", Navigation::drop},
        {"data:text/html,<p>x</p>", Navigation::drop},
    };

    for (const auto& c : cases)
        EXPECT_EQ (policy.decide (c.address), c.expected) << c.address;
}

TEST (HomePagePolicy, LoadsOnlyHttpsHomePagesAndFileFixturesWhereAllowed)
{
    EXPECT_FALSE (custom::HomePagePolicy ("http://maker.example/member", true).isHomeLoadable());
    EXPECT_FALSE (custom::HomePagePolicy ("", true).isHomeLoadable());
    EXPECT_FALSE (custom::HomePagePolicy ("file:///srv/home.html", false).isHomeLoadable());

    const custom::HomePagePolicy fixture ("file:///srv/home.html", true);
    EXPECT_TRUE (fixture.isHomeLoadable());
    EXPECT_EQ (fixture.decide ("file:///srv/other.html"), Navigation::load);
    EXPECT_EQ (fixture.decide ("https://maker.example/"), Navigation::openInBrowser);

    // A home page that may not load puts nothing on its origin.
    const custom::HomePagePolicy refused ("http://maker.example/member", true);
    EXPECT_EQ (refused.decide ("http://maker.example/member"), Navigation::openInBrowser);
}

TEST_F (HomePageTest, TheEnginesLoadEventsReachTheOverlayThroughTheFilter)
{
    struct Event
    {
        bool error;
        const char* address; // "{home}" stands for the home page's address
    };

    struct Row
    {
        const char* name;
        std::vector<Event> events;
        Overlay expected;
    };

    const test_support::SilentServer server;
    const auto homePage = server.address();
    const auto onHome = server.address ("/member/welcome");

    const std::vector<Row> rows{
        {"this platform's success", {{false, "about:blank"}, {false, "{home}"}}, Overlay::pageShown},
        {"this platform's failure",
         {{false, "about:blank"}, {true, ""}, {false, "about:blank"}, {false, "{home}"}},
         Overlay::failed},
        {"a failure without the error page", {{true, ""}, {false, "about:blank"}}, Overlay::failed},
        {"the empty page only", {{false, "about:blank"}}, Overlay::connecting},
        {"a page of another origin", {{false, "https://elsewhere.example/"}}, Overlay::connecting},
        {"a page of the home origin", {{false, "{onHome}"}}, Overlay::pageShown},
        {"an error after the page loaded", {{false, "{home}"}, {true, ""}}, Overlay::pageShown},
    };

    for (const auto& row : rows)
    {
        makeFrame (homePage);
        test_support::tick (*frame);
        ASSERT_EQ (test_support::overlayOf (*frame), Overlay::connecting) << row.name;

        for (const auto& event : row.events)
        {
            if (event.error)
                EXPECT_FALSE (native().pageLoadHadNetworkError ("Could not connect")) << row.name;
            else
                native().pageFinishedLoading (
                    juce::String (event.address).replace ("{home}", homePage).replace ("{onHome}", onHome));
        }

        test_support::tick (*frame);
        EXPECT_EQ (test_support::overlayOf (*frame), row.expected) << row.name;

        if (row.expected == Overlay::failed)
        {
            EXPECT_EQ (frame->getStatusLabel().getText(), failureText) << row.name;
            EXPECT_TRUE (frame->getLogoImage().getImage() ==
                         frame->getLogoFrames()[(size_t)UI::CentralFrameView::failureFrame])
                << row.name;
        }

        frame.reset();
    }
}

TEST_F (HomePageTest, ARealFixturePageLoadsAndTheOverlayGoes)
{
    const auto page = writeFixturePage();
    makeFrame (juce::URL (page).toString (false));

    ASSERT_TRUE (overlayBecomes (Overlay::pageShown));
    EXPECT_TRUE (frame->getWebBrowser().isPageLoaded());
    EXPECT_FALSE (frame->getWebBrowser().isPageFailed());
    EXPECT_FALSE (frame->isTimerRunning());

    // The page is on the window now, over the whole web view area.
    EXPECT_EQ (native().getParentComponent(), &frame->getWebBrowser());
    EXPECT_EQ (native().getBounds(), frame->getWebBrowser().getLocalBounds());

    // The engine started as the program's handling of the framework's calls expects.
    EXPECT_FALSE (error_handler::readErrorLog().contains ("web view")) << error_handler::readErrorLog();
}

TEST_F (HomePageTest, ARefusedConnectionShowsTheFailureAndStopsTheAnimation)
{
    const test_support::ClosedPort closed;
    makeFrame (closed.getAddress ("/member"));

    ASSERT_TRUE (overlayBecomes (Overlay::failed));
    EXPECT_EQ (frame->getStatusLabel().getText(), failureText);
    EXPECT_FALSE (frame->getWebBrowser().isPageLoaded());
    EXPECT_TRUE (frame->getLogoImage().getImage() ==
                 frame->getLogoFrames()[(size_t)UI::CentralFrameView::failureFrame]);

    // The engine's error page is never put on the window.
    EXPECT_EQ (native().getParentComponent(), nullptr);
}

TEST_F (HomePageTest, AnEngineThatCannotStartShowsTheFailure)
{
    // The engine's helper finds no display to put its window on and ends at once.
    const juce::String display = std::getenv ("DISPLAY");
    ::setenv ("DISPLAY", ":65000", 1);
    makeFrame (juce::URL (writeFixturePage()).toString (false));
    const auto engineStarted = native().hasEngine();
    ::setenv ("DISPLAY", display.toRawUTF8(), 1);

    EXPECT_FALSE (engineStarted);
    ASSERT_TRUE (overlayBecomes (Overlay::failed));
    EXPECT_EQ (frame->getStatusLabel().getText(), failureText);
}

TEST_F (HomePageTest, AnHttpHomePageIsNeverLoaded)
{
    const test_support::ClosedPort closed;
    makeFrame ("http://127.0.0.1:" + juce::String (closed.getPort()) + "/member");
    ASSERT_TRUE (overlayBecomes (Overlay::failed));
}

TEST_F (HomePageTest, RefreshAfterAFailureShowsThePageAndIsLogged)
{
    const test_support::SilentServer server;
    makeFrame (server.address());
    test_support::CapturedAnalytics analytics;

    native().pageLoadHadNetworkError ("Could not connect");
    test_support::tick (*frame);
    ASSERT_EQ (test_support::overlayOf (*frame), Overlay::failed);

    ASSERT_TRUE (
        frame->perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIDs::refreshHomePage)));
    EXPECT_EQ (analytics.names(), juce::StringArray ({"homepage_selection"}));

    native().pageFinishedLoading (server.address());
    test_support::pumpMessagesFor (30);
    EXPECT_TRUE (frame->getWebBrowser().isPageLoaded());
    EXPECT_EQ (native().getParentComponent(), &frame->getWebBrowser());
}

TEST_F (HomePageTest, WithoutAClickNothingOffTheHomeOriginLoadsOrOpensAndNewWindowsNeverOpen)
{
    const test_support::SilentServer server;
    makeFrame (server.address());
    const test_support::ScopedRecordingLauncher launcher;

    EXPECT_TRUE (native().pageAboutToLoad (server.address ("/member/news")));
    EXPECT_TRUE (native().pageAboutToLoad ("about:blank"));
    EXPECT_FALSE (native().pageAboutToLoad ("https://elsewhere.example/offer"));
    EXPECT_FALSE (native().pageAboutToLoad ("file:///etc/passwd"));
    native().newWindowAttemptingToLoad ("https://elsewhere.example/popup");
    native().newWindowAttemptingToLoad ("javascript:open()");

    EXPECT_TRUE (launcher.addresses().isEmpty()) << launcher.addresses().joinIntoString (" ");
}

TEST_F (HomePageTest, OnlyAUsersClickSendsAnAddressToTheBrowserAndOnlyOnePerClick)
{
    ASSERT_TRUE (test_support::usePrivateDisplay (1200, 800)) << "no display of its own";

    // Left half: a link whose click handler also follows ten more links, then turns the page green;
    // right half: a plain link. A frame of another site sits in the corner, as an embedded video does.
    constexpr long blue = 0x2d3a55, green = 0x3a552d;
    const auto page = writeFixturePage (
        R"(<div id="page" style="position:fixed;inset:0;background:#2d3a55">
             <iframe src="https://video.example/embed" style="position:absolute;width:8px;height:8px;border:0"></iframe>
             <a href="https://elsewhere.example/first" style="position:absolute;left:0;top:0;width:50%;height:100%"
                onclick="for (var i = 0; i < 10; ++i) { var a = document.createElement ('a');
                           a.href = 'https://elsewhere.example/loop' + i; a.target = '_blank';
                           document.body.appendChild (a); a.click(); }
                         document.getElementById ('page').style.background = '#3a552d';"></a>
             <a href="https://elsewhere.example/second" style="position:absolute;left:50%;top:0;width:50%;height:100%"></a>
           </div>)");
    const test_support::ScopedRecordingLauncher launcher;
    makeFrame (juce::URL (page).toString (false));
    frame->setTopLeftPosition (0, 0);
    frame->addToDesktop (0);
    frame->setVisible (true);

    // The embedded frame's navigation is asked about before the page finishes loading.
    ASSERT_TRUE (overlayBecomes (Overlay::pageShown));
    EXPECT_TRUE (launcher.addresses().isEmpty()) << launcher.addresses().joinIntoString (" ");

    const auto web = frame->getWebBrowser().getScreenBounds();
    const juce::Point<int> left (web.getX() + web.getWidth() / 4, web.getCentreY());
    const juce::Point<int> right (web.getX() + 3 * web.getWidth() / 4, web.getCentreY());
    const auto shows = [] (juce::Point<int> point, long colour)
    {
        return pumpMessagesUntil (
            [&]
            {
                const auto pixel = test_support::x11::pixelsAt (point.x, point.y, 1);
                return ! pixel.empty() && pixel.front() == colour;
            });
    };

    // The engine's window shows the page before it can take a click.
    ASSERT_TRUE (shows (left, blue));
    ASSERT_TRUE (test_support::x11::clickAt (left.x, left.y));

    // The engine asks about the handler's navigations before it shows the green it turns the page to,
    // and its reader waits for more only once every question has been answered.
    ASSERT_TRUE (shows (right, green));
    ASSERT_TRUE (
        pumpMessagesUntil ([&] { return native().getEngineProcess().isReaderWaitingForTheHelper(); }));

    const juce::String second = "https://elsewhere.example/second";
    ASSERT_TRUE (test_support::x11::clickAt (right.x, right.y));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return launcher.addresses().contains (second); }))
        << launcher.addresses().joinIntoString (" ");

    const auto addresses = launcher.addresses();
    ASSERT_EQ (addresses.size(), 2) << addresses.joinIntoString (" ");
    EXPECT_EQ (addresses[0], juce::String ("https://elsewhere.example/first")) << "the link that was clicked";
    EXPECT_EQ (addresses[1], second);
}

// A page's script that asks for another site again and again gets nothing from a user's click that was not
// on a link: not from a middle click on the page, a click on an empty part of it, or a click on a window
// of the program lying over the page (a menu, a question) that closes with the click. A click on a link
// opens that link only, however long the engine takes to ask about it. The press on the program's window
// comes last: the earlier presses on the page are no longer pending when the link is clicked, so the link
// opens only if its own press is heard.
TEST_F (HomePageTest, AClickOpensOnlyTheLinkItWasOnNeverWhatAScriptAsksForAfterIt)
{
    ASSERT_TRUE (test_support::usePrivateDisplay (1200, 800)) << "no display of its own";

    constexpr long blue = 0x2d3a55;
    const auto page = writeFixturePage (
        R"(<div style="position:fixed;inset:0;background:#2d3a55">
             <a href="https://elsewhere.example/link" style="position:absolute;left:50%;top:0;width:50%;height:100%"></a>
           </div>
           <script>var n = 0; setInterval (function() { location.href = 'https://nav.example.com/auto' + (++n); }, 250);</script>)");
    const test_support::ScopedRecordingLauncher launcher;
    makeFrame (juce::URL (page).toString (false));
    frame->setTopLeftPosition (0, 0);
    frame->addToDesktop (0);
    frame->setVisible (true);
    ASSERT_TRUE (overlayBecomes (Overlay::pageShown));

    const auto web = frame->getWebBrowser().getScreenBounds();
    const juce::Point<int> empty (web.getX() + web.getWidth() / 4, web.getY() + 3 * web.getHeight() / 4);
    const juce::Point<int> covered (web.getX() + web.getWidth() / 4, web.getY() + web.getHeight() / 4);
    const juce::Point<int> link (web.getX() + 3 * web.getWidth() / 4, web.getCentreY());
    ASSERT_TRUE (pumpMessagesUntil (
        [&]
        {
            const auto pixel = test_support::x11::pixelsAt (empty.x, empty.y, 1);
            return ! pixel.empty() && pixel.front() == blue;
        }));

    // A window of the program over the page that goes at the press, as a menu or a question does.
    struct Closing final : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }
        void mouseDown (const juce::MouseEvent&) override { setVisible (false); }
    } over;
    over.setBounds (juce::Rectangle<int> (200, 120).withCentre (covered));
    over.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    over.setVisible (true);
    over.toFront (false);
    ASSERT_TRUE (pumpMessagesUntil (
        [&]
        {
            const auto pixel = test_support::x11::pixelsAt (covered.x, covered.y, 1);
            return ! pixel.empty() && pixel.front() == 0x808080;
        }));

    struct Press
    {
        const char* what;
        juce::Point<int> where;
        unsigned int button;
    };

    for (const auto& press : {Press{"a click on an empty part of the page", empty, 1},
                              Press{"a middle click on the link", link, 2},
                              Press{"a click on the program's window over the page", covered, 1}})
    {
        SCOPED_TRACE (press.what);
        ASSERT_TRUE (test_support::x11::clickAt (press.where.x, press.where.y, press.button));

        // The script asks four times a second: what must not happen has had its chances.
        test_support::pumpMessagesFor (1500);
        EXPECT_TRUE (launcher.addresses().isEmpty()) << launcher.addresses().joinIntoString (" ");
    }

    EXPECT_FALSE (over.isVisible());

    ASSERT_TRUE (test_support::x11::clickAt (link.x, link.y));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! launcher.addresses().isEmpty(); }));
    test_support::pumpMessagesFor (1500);
    EXPECT_EQ (launcher.addresses(), juce::StringArray ("https://elsewhere.example/link"));
}

// A left-handed user swaps the mouse's buttons: the device's right button is then the primary one for every
// program, the page's engine included, and it is the one that opens a link. The swap is made while the
// program runs, after a click with the usual buttons.
TEST_F (HomePageTest, ALinkOpensWithThePrimaryButtonAsTheUserHasMappedTheButtons)
{
    ASSERT_TRUE (test_support::usePrivateDisplay (1200, 800)) << "no display of its own";

    // The page keeps its context menu to itself, which would otherwise take the next click.
    constexpr long blue = 0x2d3a55;
    const auto page = writeFixturePage (
        R"(<div style="position:fixed;inset:0;background:#2d3a55" oncontextmenu="return false">
             <a href="https://elsewhere.example/link" style="position:absolute;inset:0"></a>
           </div>)");
    const test_support::ScopedRecordingLauncher launcher;
    makeFrame (juce::URL (page).toString (false));
    frame->setTopLeftPosition (0, 0);
    frame->addToDesktop (0);
    frame->setVisible (true);
    ASSERT_TRUE (overlayBecomes (Overlay::pageShown));

    const auto link = frame->getWebBrowser().getScreenBounds().getCentre();
    ASSERT_TRUE (pumpMessagesUntil (
        [&]
        {
            const auto pixel = test_support::x11::pixelsAt (link.x, link.y, 1);
            return ! pixel.empty() && pixel.front() == blue;
        }));

    const juce::String address = "https://elsewhere.example/link";
    const auto opens = [&] (int count)
    { return pumpMessagesUntil ([&] { return launcher.addresses().size() == count; }); };

    ASSERT_TRUE (test_support::x11::clickAt (link.x, link.y, 1));
    EXPECT_TRUE (opens (1)) << "the left button with the usual mapping";

    ASSERT_TRUE (test_support::x11::setLeftHanded (true));
    ASSERT_TRUE (test_support::x11::clickAt (link.x, link.y, 1));
    test_support::pumpMessagesFor (1500);
    EXPECT_EQ (launcher.addresses().size(), 1) << "the left button, now the secondary one";

    ASSERT_TRUE (test_support::x11::clickAt (link.x, link.y, 3));
    EXPECT_TRUE (opens (2)) << "the right button, now the primary one";
    test_support::pumpMessagesFor (1000);
    EXPECT_EQ (launcher.addresses(), juce::StringArray (address, address))
        << launcher.addresses().joinIntoString (" ");
}

// The engine's context menu offered to open a link inside the page or download it, and neither did
// anything: a secondary click on the page shows no menu, and the next primary click opens its link.
TEST_F (HomePageTest, ASecondaryClickOnALinkShowsNoMenuAndThePrimaryClickStillOpensIt)
{
    ASSERT_TRUE (test_support::usePrivateDisplay (1200, 800)) << "no display of its own";

    constexpr long blue = 0x2d3a55;
    const auto page = writeFixturePage (
        R"(<div style="position:fixed;inset:0;background:#2d3a55">
             <a href="https://elsewhere.example/link" style="position:absolute;inset:0"></a>
           </div>)");
    const test_support::ScopedRecordingLauncher launcher;
    makeFrame (juce::URL (page).toString (false));
    frame->setTopLeftPosition (0, 0);
    frame->addToDesktop (0);
    frame->setVisible (true);
    ASSERT_TRUE (overlayBecomes (Overlay::pageShown));

    const auto link = frame->getWebBrowser().getScreenBounds().getCentre();
    const auto isBlueBelowRightOfTheLink = [&]
    {
        const auto row = test_support::x11::pixelsAt (link.x + 10, link.y + 10, 60);
        return ! row.empty() &&
               std::all_of (row.begin(), row.end(), [] (long pixel) { return pixel == blue; });
    };
    ASSERT_TRUE (pumpMessagesUntil (isBlueBelowRightOfTheLink));

    ASSERT_TRUE (test_support::x11::clickAt (link.x, link.y, 3));
    EXPECT_FALSE (pumpMessagesUntil ([&] { return ! isBlueBelowRightOfTheLink(); }, 2000))
        << "a menu opened where the page was clicked";
    EXPECT_TRUE (launcher.addresses().isEmpty()) << launcher.addresses().joinIntoString (" ");

    ASSERT_TRUE (test_support::x11::clickAt (link.x, link.y, 1));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return launcher.addresses().size() == 1; }));
    test_support::pumpMessagesFor (1000);
    EXPECT_EQ (launcher.addresses(), juce::StringArray ("https://elsewhere.example/link"));
}

TEST_F (HomePageTest, TheEnginesReaderWaitsForItsHelperInsteadOfSpinning)
{
    test_support::SilentServer server;
    makeFrame (server.address());
    auto& view = native();
    ASSERT_TRUE (view.hasEngine());
    ASSERT_TRUE (view.getEngineProcess().hasHelper());

    // The engine's first events (the empty page, the request of the home page) are handled first: the
    // home page's request has reached the server, which never answers.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return server.wasConnectedTo(); }))
        << "the home page was never asked for";

    // A reader that polls without waiting takes a whole core; one that waits takes next to nothing.
    // Its CPU time is what is judged, not whether it happens to wait at a given moment, so a busy
    // machine cannot fail this.
    const auto before = readerCpuMs();
    ASSERT_GE (before, 0.0) << "no reader thread";
    const auto start = juce::Time::getMillisecondCounterHiRes();
    test_support::pumpMessagesFor (1000);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    const auto used = readerCpuMs() - before;

    EXPECT_LT (used, 0.2 * elapsed) << used << " ms of CPU in " << elapsed << " ms";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return view.getEngineProcess().isReaderWaitingForTheHelper(); }))
        << "the reader never waits on its helper";
}

TEST_F (HomePageTest, DestroyingTheViewWhileTheEngineReportsDoesNotHang)
{
    makeFrame (juce::URL (writeFixturePage()).toString (false));
    ASSERT_TRUE (overlayBecomes (Overlay::pageShown));

    // A new load's first event is on its way to the message thread, which is busy destroying the view.
    frame->refreshHomePage();
    juce::Thread::sleep (20);
    frame.reset();

    EXPECT_TRUE (pumpMessagesUntil ([] { return custom::WebBrowserReleaser::getNumWaiting() == 0; }));
}

TEST_F (HomePageTest, ClosingAllCallsBackOnceTheEnginesHaveSettled)
{
    makeFrame (juce::URL (writeFixturePage()).toString (false));
    ASSERT_TRUE (overlayBecomes (Overlay::pageShown));

    auto calls = 0;
    custom::WebBrowserReleaser::closeAllThen ([&calls] { ++calls; });
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (native().getParentComponent(), nullptr) << "the closed page leaves the window at once";

    ASSERT_TRUE (pumpMessagesUntil ([&calls] { return calls > 0; }));
    EXPECT_EQ (calls, 1);

    // A settled view goes at once.
    frame.reset();
    EXPECT_EQ (custom::WebBrowserReleaser::getNumWaiting(), 0);
}

TEST_F (HomePageTest, AViewWhoseProcessWasStoppedAndContinuedStillSettles)
{
    makeFrame (juce::URL (writeFixturePage()).toString (false));
    ASSERT_TRUE (overlayBecomes (Overlay::pageShown));
    auto& view = native();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return view.getEngineProcess().isReaderWaitingForTheHelper(); }));

    // As a job control stop, a debugger or a suspend of the system does to the whole program.
    const auto self = juce::String ((int)::getpid());
    test_support::SpawnedProgram stopper ({"sh", "-c", "kill -STOP " + self + "; kill -CONT " + self},
                                          test_support::getTemporaryHome().getChildFile ("stopper.txt"));
    ASSERT_TRUE (stopper.started);
    ASSERT_EQ (stopper.waitForExit(), std::optional<int> (0));

    frame.reset();
    EXPECT_TRUE (pumpMessagesUntil ([] { return custom::WebBrowserReleaser::getNumWaiting() == 0; }));
}

TEST_F (HomePageTest, AViewWhoseHelperHasGoneStopsReadingAndGoes)
{
    makeFrame (juce::URL (writeFixturePage()).toString (false));
    ASSERT_TRUE (overlayBecomes (Overlay::pageShown));
    auto& view = native();
    ASSERT_TRUE (view.getEngineProcess().hasHelper());

    // Ended as a signal to the whole process group ends it; destroying the view then tells a helper
    // that is no more to quit.
    for (const auto pid : withDescendants (view.getEngineProcess().getHelperPid()))
        ::kill (pid, SIGTERM);

    EXPECT_TRUE (pumpMessagesUntil ([&] { return view.getEngineProcess().isReaderWaitingForTheHelper(); }))
        << "the reader goes on reading the helper's closed pipe";

    frame.reset();
    EXPECT_TRUE (pumpMessagesUntil ([] { return custom::WebBrowserReleaser::getNumWaiting() == 0; }));
}

TEST_F (HomePageTest, ClosingAllCallsBackWithinSecondsWhenAViewNeverSettles)
{
    makeFrame (juce::URL (writeFixturePage()).toString (false));
    ASSERT_TRUE (overlayBecomes (Overlay::pageShown));

    // A reader that cannot be told apart from the view's other threads is never found waiting.
    const auto reader = readerTask();
    ASSERT_TRUE (reader.exists());
    ASSERT_TRUE (renameTask (reader, "unknown"));

    auto calls = 0;
    custom::WebBrowserReleaser::closeAllThen ([&calls] { ++calls; });
    EXPECT_TRUE (pumpMessagesUntil ([&calls] { return calls > 0; }));
    EXPECT_EQ (calls, 1);

    // Found again, it settles, and the view goes.
    ASSERT_TRUE (renameTask (reader, platform::WebViewHelper::readerThreadName));
    frame.reset();
    EXPECT_TRUE (pumpMessagesUntil ([] { return custom::WebBrowserReleaser::getNumWaiting() == 0; }));
}
