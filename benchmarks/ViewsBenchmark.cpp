// Measures the project views: how long one paint of a view takes when rendered into an image,
// how much of the message thread the views take while a project plays (the position
// written every 20 ms, the level meter fed from another thread, the views on screen), how long
// the central frame and the separation panel take to build, and the program's start: the time
// from launch to its first painted window and its resident memory 5 s later, with the home page
// (a local page: the benchmark build is a test build) loaded.
// The track area's cases show a 10-minute project (the original and four stems): its full
// paint, the time until every waveform is read from the moment the area is made, and the
// message thread while it follows playback.
// Run under a display (xvfb-run): the views go in windows and the program shows its own.

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "benchmarks/SmokeRun.h"
#include "foundation/platform/ProcFile.h"
#include "foundation/platform/WebViewHelper.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"
#include "model/OriginalTrack.h"
#include "model/StemTrack.h"
#include "support/ModelTreeFixture.h"
#include "support/TestEnvironment.h"
#include "ui/LookAndFeelKovraStems.h"
#include "views/AnimationFrames.h"
#include "views/BottomControlView.h"
#include "views/CentralFrameView.h"
#include "views/HeadControlView.h"
#include "views/HomePageSelector.h"
#include "views/SeparationMenuView.h"
#include "views/SeparationView.h"
#include "views/TrackMixerView.h"
#include "views/WebBrowserReleaser.h"

// Last: the X headers define short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace juce
{
// The Linux message loop's single step; public in the library, though not in a header.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int windowWidth = 1100;
constexpr int barHeight = 44;
constexpr int tabsHeight = 30;
constexpr int positionPeriodMs = 20;
const double playingSeconds = bench::sized (10, 1);
constexpr int blockSize = 512;
constexpr double sampleRate = 44100.0;
const int projectSeconds = bench::sized (600, 10);
constexpr int settledWindowMs = 5000;
constexpr double fullyPaintedShare = 0.98;

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (! done() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** A page that never finishes loading: its server accepts and never answers. */
struct SilentHomePage
{
    SilentHomePage()
    {
        socket.createListener (0, "127.0.0.1");
        const auto address = "https://127.0.0.1:" + juce::String (socket.getBoundPort()) + "/member";
        ::setenv (UI::HomePageSelector::testHomePageVariable, address.toRawUTF8(), 1);
    }

    ~SilentHomePage() { ::unsetenv (UI::HomePageSelector::testHomePageVariable); }

    juce::StreamingSocket socket;
};

/** CPU time of the calling thread, which leaves out the time other processes ran. */
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

/** A model tree with the given number of open projects, the first one shown and playing. */
test_support::ModelTreeFixture makeTree (int projects)
{
    test_support::ModelTreeFixture tree;
    juce::Array<int> indices;

    for (int i = 0; i < projects; ++i)
    {
        tree.addProject (i, "Project number " + juce::String (i + 1), i % 2 == 0);
        indices.add (i);
    }

    tree.setProjects (indices);
    tree.root.setProperty (ids::crtProject, projects > 0 ? 0 : -1, nullptr);

    auto transport = tree.transportNode();
    transport.setProperty (ids::loaded, true, nullptr);
    transport.setProperty (ids::transportState, 3, nullptr);
    transport.setProperty (ids::currentTime, 83.25, nullptr);
    return tree;
}

/** A block of a tone whose level changes from block to block, as music does. */
void fillBlock (juce::AudioBuffer<float>& block, int blockNumber)
{
    const auto level = 0.2f + 0.6f * std::abs (std::sin ((float)blockNumber * 0.05f));

    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (channel, i, level * std::sin ((float)(blockNumber * blockSize + i) * 0.031f));
}

template <typename View>
void paintIntoImage (benchmark::State& state, View& view, int width, int height)
{
    view.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

void paintTransportBar (benchmark::State& state)
{
    auto tree = makeTree (1);
    UI::HeadControlView bar (tree.rootHandle());

    // A meter that shows a level, a peak and the clip background.
    FFAU::LevelMeterSource source;
    juce::AudioBuffer<float> block (2, blockSize);
    fillBlock (block, 20);
    block.setSample (0, 3, 1.0f);
    source.measureBlock (block);
    bar.setMeterSource (&source);

    paintIntoImage (state, bar, windowWidth, barHeight);
}

void paintTabRow (benchmark::State& state)
{
    auto tree = makeTree (10);
    UI::BottomControlView tabs (tree.rootHandle());
    paintIntoImage (state, tabs, windowWidth, tabsHeight);
}

/** Writes the position into the transport node as the transport player's timer does. */
struct PositionWriter final : juce::Timer
{
    explicit PositionWriter (juce::ValueTree node) : transport (std::move (node)) {}

    void timerCallback() override
    {
        seconds += positionPeriodMs / 1000.0;
        transport.setProperty (ids::currentTime, seconds, nullptr);
        ++writes;
    }

    juce::ValueTree transport;
    double seconds = 83.25;
    long writes = 0;
};

/** Runs the message loop for playingSeconds per iteration while the writer moves the position, and
    reports the message thread's CPU time as a share of the wall time. */
void runMessageLoop (benchmark::State& state, PositionWriter& writer)
{
    double cpuSeconds = 0.0;
    double wallSeconds = 0.0;

    for (auto _ : state)
    {
        writer.startTimer (positionPeriodMs);
        const auto cpuStart = threadCpuSeconds();
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        const auto end = wallStart + playingSeconds * 1000.0;

        while (juce::Time::getMillisecondCounterHiRes() < end)
            juce::dispatchNextMessageOnSystemQueue (false);

        const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
        cpuSeconds += threadCpuSeconds() - cpuStart;
        wallSeconds += wall;
        writer.stopTimer();
        state.SetIterationTime (wall);
    }

    state.counters["message_thread_cpu_percent"] = 100.0 * cpuSeconds / wallSeconds;
    state.counters["position_writes"] = static_cast<double> (writer.writes);
}

void messageThreadWhilePlaying (benchmark::State& state)
{
    auto tree = makeTree (3);
    juce::Component window;
    UI::HeadControlView bar (tree.rootHandle());
    UI::BottomControlView tabs (tree.rootHandle());
    window.addAndMakeVisible (bar);
    window.addAndMakeVisible (tabs);
    window.setBounds (0, 0, windowWidth, 706);
    bar.setBounds (0, 0, windowWidth, barHeight);
    tabs.setBounds (0, 706 - tabsHeight, windowWidth, tabsHeight);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);

    FFAU::LevelMeterSource source;
    bar.setMeterSource (&source);

    // The audio thread's part: a block every 11.6 ms into the meter's source.
    std::atomic<bool> playing{true};
    std::thread device (
        [&]
        {
            juce::AudioBuffer<float> block (2, blockSize);
            const auto period = std::chrono::duration<double> (blockSize / sampleRate);
            auto next = std::chrono::steady_clock::now();

            for (int n = 0; playing; ++n)
            {
                fillBlock (block, n);
                source.measureBlock (block);
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                std::this_thread::sleep_until (next);
            }
        });

    PositionWriter writer (tree.transportNode());
    runMessageLoop (state, writer);

    playing = false;
    device.join();
}

/** The files of a 10-minute project, 16-bit stereo at 44.1 kHz, written once per run. */
const std::vector<juce::File>& projectFiles()
{
    static const auto files = []
    {
        std::vector<juce::File> written;
        const auto folder =
            juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("tracks");
        folder.createDirectory();
        juce::WavAudioFormat wav;
        juce::AudioBuffer<float> block (2, 65536);

        for (int track = 0; track < 5; ++track)
        {
            const auto file = folder.getChildFile ("track" + juce::String (track) + ".wav");
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (file.createOutputStream().release(), sampleRate, 2, 16, {}, 0));
            const auto total = (juce::int64) (projectSeconds * sampleRate);

            for (juce::int64 done = 0; done < total; done += block.getNumSamples())
            {
                const auto length = (int)std::min<juce::int64> (block.getNumSamples(), total - done);

                for (int i = 0; i < length; ++i)
                {
                    const auto t = (float)(done + i) / (float)sampleRate;
                    const auto level = 0.2f + 0.6f * std::abs (std::sin (t * 0.7f + (float)track));
                    const auto value = level * std::sin (t * (200.0f + 90.0f * (float)track));
                    block.setSample (0, i, value);
                    block.setSample (1, i, 0.7f * value);
                }

                writer->writeFromAudioSampleBuffer (block, 0, length);
            }

            written.push_back (file);
        }

        return written;
    }();

    return files;
}

/** Project 0 with its original track and a "4 Stems" separation shown, each node pointing at a
    track object of the 10-minute files, as the model makes them. */
struct TrackProject
{
    TrackProject()
    {
        tree.addProject (0, "Ten minutes");
        tree.setProjects ({0});
        tree.root.setProperty (ids::crtProject, 0, nullptr);
        tree.addSeparation (0, 0, {0, 1, 2, 4});

        const auto& files = projectFiles();
        const auto projectHandle = KovraValueTree::withIndexPrefix (tree.rootHandle(), 0);
        auto originalNode = KovraValueTree::getChild (projectHandle, ids::originalTrack);
        originalNode.setProperty (ids::activated, false, nullptr);
        original.file = std::make_shared<juce::File> (files[0]);
        KovraValueTree::setPointer (originalNode, ids::file, &original);

        const auto separationHandle = KovraValueTree::withIndexPrefix (projectHandle, 0);

        for (int i = 0; i < 4; ++i)
        {
            stems[(size_t)i].file = std::make_shared<juce::File> (files[(size_t)i + 1]);
            KovraValueTree::setPointer (
                KovraValueTree::getChild (KovraValueTree::withIndexPrefix (separationHandle, i),
                                          ids::stemTrack),
                ids::file, &stems[(size_t)i]);
        }

        tree.projectNode (0).setProperty (ids::selectedSeparation, "0", nullptr);

        auto transport = tree.transportNode();
        transport.setProperty (ids::endTime, (double)projectSeconds, nullptr);
        transport.setProperty (ids::loaded, true, nullptr);
        transport.setProperty (ids::transportState, 3, nullptr);
        transport.setProperty (ids::currentTime, 83.25, nullptr);
    }

    std::unique_ptr<UI::TrackMixerView> makeArea (int width, int height)
    {
        auto area =
            std::make_unique<UI::TrackMixerView> (KovraValueTree::withIndexPrefix (tree.rootHandle(), 0),
                                                  std::make_shared<juce::AudioThumbnailCache> (50));
        area->setSize (width, height);
        return area;
    }

    test_support::ModelTreeFixture tree;
    model::OriginalTrack original;
    std::array<model::StemTrack, 4> stems;
};

bool allWaveformsReady (UI::TrackMixerView& area)
{
    if (! area.getOriginalRow().getWaveform().getThumbnail().isFullyLoaded())
        return false;

    for (const auto& row : area.getStemsView()->getRows())
        if (! row->getWaveform().getThumbnail().isFullyLoaded())
            return false;

    return true;
}

void waitForWaveforms (UI::TrackMixerView& area)
{
    while (! allWaveformsReady (area))
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** A full paint of the track area, every waveform read; with a third argument of 1 the visible
    range moves before each paint, as it does every 50 ms while following playback. */
void paintTrackArea (benchmark::State& state)
{
    TrackProject project;
    const auto width = (int)state.range (0);
    const auto height = (int)state.range (1);
    const auto moving = state.range (2) != 0;
    auto area = project.makeArea (width, height);
    area->setVisibleRange (0.1, 0.3);
    waitForWaveforms (*area);

    juce::Image image (juce::Image::ARGB, width, height, true);
    double start = 0.1;

    for (auto _ : state)
    {
        if (moving)
        {
            start = start < 0.7 ? start + 0.0001 : 0.1;
            area->setVisibleRange (start, start + 0.2);
        }

        juce::Graphics g (image);
        area->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

/** From the making of the track area until the original's and the four stems' waveforms are read. */
void waveformsReady (benchmark::State& state)
{
    TrackProject project;

    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto area = project.makeArea (windowWidth, 706);
        waitForWaveforms (*area);
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
    }
}

/** The message thread while the shown track area follows playback: the position written every
    20 ms, the range moved every 50 ms, the area on screen. */
void messageThreadWhileFollowing (benchmark::State& state)
{
    TrackProject project;
    auto area = project.makeArea (windowWidth, 706 - barHeight - tabsHeight);
    area->setVisibleRange (0.1, 0.2);
    waitForWaveforms (*area);
    area->setScrollingMode (UI::TrackMixerView::followScrolling);
    area->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    area->setVisible (true);

    PositionWriter writer (project.tree.transportNode());
    runMessageLoop (state, writer);

    state.counters["visible_start"] = area->getVisibleRange().start;
}

/** Decoding and cutting the two animations, as the first frame and panel of a run do. */
void decodeAnimationFrames (benchmark::State& state)
{
    for (auto _ : state)
    {
        UI::AnimationFrames::deleteInstance();
        juce::ImageCache::releaseUnusedImages();
        benchmark::DoNotOptimize (UI::AnimationFrames::getHomeLogoFrames().size());
        benchmark::DoNotOptimize (UI::AnimationFrames::getMenuFrames().size());
    }
}

/** The central frame as a rebuild makes it: the animation decoded already, the web engine's helper started.
 */
void constructCentralFrame (benchmark::State& state)
{
    auto tree = makeTree (0);
    const SilentHomePage home;
    UI::AnimationFrames::getHomeLogoFrames();

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto frame = std::make_unique<UI::CentralFrameView> (tree.rootHandle());
        state.SetIterationTime (secondsSince (start));

        // Letting the closed view go is not part of building one.
        frame.reset();
        pumpUntil ([] { return custom::WebBrowserReleaser::getNumWaiting() == 0; }, 10000);
    }
}

/** The home page view's engine: from the view's construction until the framework has started the
    engine's helper, which it waits for on the message thread just after the view is built. */
void startHomePageEngine (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto view = std::make_unique<custom::WebBrowserComponent> (juce::Colour (0xff1d2026));
        pumpUntil ([&view] { return view->getNativeBrowser() != nullptr; }, 10000);
        state.SetIterationTime (secondsSince (start));

        view.reset();
        pumpUntil ([] { return custom::WebBrowserReleaser::getNumWaiting() == 0; }, 10000);
    }
}

/** The separation panel and its menu as a rebuild makes them: the menu images decoded already. */
void constructSeparationPanel (benchmark::State& state)
{
    auto tree = makeTree (2);
    UI::AnimationFrames::getMenuFrames();

    for (auto _ : state)
    {
        auto menu = std::make_shared<UI::SeparationMenuView> (tree.rootHandle());
        UI::SeparationView panel (tree.rootHandle(), menu);
        panel.setSize (windowWidth, 60);
        benchmark::DoNotOptimize (panel.getMenuButtonRight());
    }
}

/** A file of /proc, through the program's one reader: a process that ends meanwhile reads as gone. */
juce::String readProcFile (const juce::String& path)
{
    const auto text = platform::readProcFile (path.toStdString());
    return juce::String::fromUTF8 (text.data(), (int)text.size());
}

/** Resident memory in megabytes of a process, 0 when it is gone. */
double residentMegabytes (pid_t pid)
{
    const auto status = readProcFile ("/proc/" + juce::String (pid) + "/status");

    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith ("VmRSS:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / 1024.0;

    return 0.0;
}

/** Every process below the given one (the web engine's helper and its own processes). */
std::vector<pid_t> descendantsOf (pid_t parent)
{
    std::vector<std::pair<pid_t, pid_t>> all; // pid, parent pid

    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = entry.getFile().getFileName().getIntValue();
        // Only the numbered folders are processes.
        if (! entry.getFile().getFileName().containsOnly ("0123456789"))
            continue;

        const auto stat = readProcFile (entry.getFile().getFullPathName() + "/stat");

        // The parent pid follows the command name, which is in parentheses and may hold blanks.
        const auto fields =
            juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), true);

        if (pid > 0 && fields.size() > 2)
            all.emplace_back (pid, fields[1].getIntValue());
    }

    std::vector<pid_t> found{parent};

    for (size_t i = 0; i < found.size(); ++i)
        for (const auto& [pid, ppid] : all)
            if (ppid == found[i])
                found.push_back (pid);

    found.erase (found.begin());
    return found;
}

/** The share of the largest window on the display that shows something other than the empty (black)
    screen; 0 while no window is mapped. */
double paintedShareOfTheWindow (Display* display, Window root)
{
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, root, &rootReturn, &parent, &children, &count) == 0)
        return 0.0;

    XWindowAttributes largest{};

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes{};

        if (XGetWindowAttributes (display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable &&
            attributes.width * attributes.height > largest.width * largest.height)
            largest = attributes;
    }

    if (children != nullptr)
        XFree (children);

    if (largest.width <= 0 || largest.height <= 0)
        return 0.0;

    auto* image = XGetImage (display, root, largest.x, largest.y, (unsigned int)largest.width,
                             (unsigned int)largest.height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return 0.0;

    long painted = 0;

    for (int y = 0; y < largest.height; ++y)
        for (int x = 0; x < largest.width; ++x)
            painted += (XGetPixel (image, x, y) & 0xffffff) != 0 ? 1 : 0;

    XDestroyImage (image);
    return (double)painted / ((double)largest.width * largest.height);
}

/** The program started from scratch: time to its first painted window, and its memory once settled.

    The display is black before; the window counts as painted once nearly all of it (a few dark
    details aside) shows something else, not when its first pixel does. */
void programStart (benchmark::State& state)
{
    const auto scratch = juce::File::createTempFile ("kovra-bench-start");
    const auto page = scratch.getChildFile ("home/index.html");
    page.getParentDirectory().createDirectory();
    page.replaceWithText (
        "<html><body style=\"background:#2d3a55;color:#ededed\"><h1>Members</h1></body></html>");
    const auto runtime = scratch.getChildFile ("runtime");
    runtime.createDirectory();
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);

    // A home of its own, the local page as its home page, and no running instance to hand over to.
    ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    ::setenv (UI::HomePageSelector::testHomePageVariable, juce::URL (page).toString (false).toRawUTF8(), 1);

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        state.SkipWithError ("no display");
        return;
    }

    const auto screen = DefaultScreen (display);
    const auto centre =
        juce::Point<int> (DisplayWidth (display, screen) / 2, DisplayHeight (display, screen) / 2);
    const auto root = RootWindow (display, screen);

    const auto centreIsBlack = [&]
    {
        auto* image = XGetImage (display, root, centre.x, centre.y, 1, 1, AllPlanes, ZPixmap);

        if (image == nullptr)
            return true;

        const auto pixel = XGetPixel (image, 0, 0);
        XDestroyImage (image);
        return (pixel & 0xffffff) == 0;
    };

    double paintSeconds = 0.0, ownMegabytes = 0.0, helperMegabytes = 0.0;

    for (auto _ : state)
    {
        if (! centreIsBlack())
        {
            state.SkipWithError ("the display's centre is not black before the start");
            break;
        }

        const auto start = std::chrono::steady_clock::now();
        const char* arguments[] = {KZ_APP_BINARY, nullptr};
        pid_t program = 0;

        if (posix_spawn (&program, KZ_APP_BINARY, nullptr, nullptr, const_cast<char**> (arguments),
                         environ) != 0)
        {
            state.SkipWithError ("the program did not start");
            break;
        }

        while (paintedShareOfTheWindow (display, root) < fullyPaintedShare && secondsSince (start) < 20.0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        const auto painted = secondsSince (start);
        state.SetIterationTime (painted);
        paintSeconds += painted;

        std::this_thread::sleep_until (start + std::chrono::milliseconds (settledWindowMs));
        ownMegabytes += residentMegabytes (program);

        for (const auto helper : descendantsOf (program))
            helperMegabytes += residentMegabytes (helper);

        ::kill (program, SIGTERM);
        int status = 0;
        ::waitpid (program, &status, 0);

        // The next start finds the display black again.
        while (! centreIsBlack())
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    XCloseDisplay (display);
    ::unsetenv (UI::HomePageSelector::testHomePageVariable);
    scratch.deleteRecursively();

    const auto runs = (double)state.iterations();
    state.counters["first_paint_ms"] = runs > 0 ? 1000.0 * paintSeconds / runs : 0.0;
    state.counters["own_rss_mb"] = runs > 0 ? ownMegabytes / runs : 0.0;
    state.counters["web_helpers_rss_mb"] = runs > 0 ? helperMegabytes / runs : 0.0;
}
} // namespace

BENCHMARK (paintTransportBar)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintTabRow)->Unit (benchmark::kMicrosecond);
BENCHMARK (messageThreadWhilePlaying)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (bench::iterations (1))
    ->UseManualTime();
BENCHMARK (paintTrackArea)
    ->Unit (benchmark::kMicrosecond)
    ->Args ({1100, 706, 0})
    ->Args ({1920, 1080, 0})
    ->Args ({1920, 1080, 1});
BENCHMARK (waveformsReady)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (bench::iterations (3))
    ->UseManualTime();
BENCHMARK (messageThreadWhileFollowing)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (bench::iterations (1))
    ->UseManualTime();
BENCHMARK (decodeAnimationFrames)->Unit (benchmark::kMillisecond);
BENCHMARK (constructCentralFrame)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (bench::iterations (10))
    ->UseManualTime();
BENCHMARK (startHomePageEngine)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (bench::iterations (10))
    ->UseManualTime();
BENCHMARK (constructSeparationPanel)->Unit (benchmark::kMillisecond);
BENCHMARK (programStart)->Unit (benchmark::kMillisecond)->Iterations (bench::iterations (3))->UseManualTime();

/** Never called: it only tells the framework that this process may start itself again as the web
    view's helper, instead of forking a copy of the running benchmark. */
juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}

int main (int argc, char** argv)
{
    if (platform::WebViewHelper::isHelperStart (argc, argv))
        platform::WebViewHelper::run (argc, argv);

    juce::JUCEApplicationBase::createInstance = noApplication;

    // Nothing the views read may come from the user's own settings.
    const auto home = juce::File::createTempFile ("kovra-bench-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    // Without a window manager some window properties name atoms nobody made; Xlib's own
    // handler would end the process on the first such error.
    test_support::installNonFatalXErrorHandler();

    auto result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        settings::SharedSettings settingsHolder;
        settings::setUpStorage (*settingsHolder);
        UI::LookAndFeelKovraStems lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();

        benchmark::Shutdown();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::DeletedAtShutdown::deleteAll();
    }

    home.deleteRecursively();
    return result;
}
