// Measures the project views: how long one paint of a view takes when rendered into an image,
// and how much of the message thread the views take while a project plays (the position
// written every 20 ms, the level meter fed from another thread, the views on screen).
// Run under a display (xvfb-run): the playing case puts the views in a window.

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "foundation/tree/Identifiers.h"
#include "support/ModelTreeFixture.h"
#include "support/TestEnvironment.h"
#include "ui/LookAndFeelKovraStems.h"
#include "views/BottomControlView.h"
#include "views/HeadControlView.h"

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
constexpr double playingSeconds = 10.0;
constexpr int blockSize = 512;
constexpr double sampleRate = 44100.0;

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

    playing = false;
    device.join();

    state.counters["message_thread_cpu_percent"] = 100.0 * cpuSeconds / wallSeconds;
    state.counters["position_writes"] = static_cast<double> (writer.writes);
}
} // namespace

BENCHMARK (paintTransportBar)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintTabRow)->Unit (benchmark::kMicrosecond);
BENCHMARK (messageThreadWhilePlaying)->Unit (benchmark::kMillisecond)->Iterations (1)->UseManualTime();

int main (int argc, char** argv)
{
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
