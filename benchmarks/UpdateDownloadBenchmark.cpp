// The update download of a 100 MB installer from the local stand-in, against the curl
// command-line tool fetching the same file over the same connection kind. It reports
// the download's time against curl's (median of alternating pairs), how far the
// process's peak memory rose during the download, and how long a stop takes: in the
// middle of a running transfer, and while the server has gone silent.

#include <benchmark/benchmark.h>

#include "BuildConfig.h"
#include "app/updater/DownloadUpdateThread.h"
#include "benchmarks/SmokeRun.h"
#include "benchmarks/TransferTools.h"
#include "standin/StandIn.h"

#include <algorithm>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

namespace
{

const juce::int64 fileSize = bench::sized (100, 2) * juce::int64 (1024 * 1024);

struct Setup
{
    Setup()
    {
        folder.createDirectory();
        installer = folder.getChildFile ("installer.bin");

        {
            juce::FileOutputStream out (installer);
            juce::MemoryBlock block (1 << 20);
            juce::Random random (7);

            for (juce::int64 written = 0; written < fileSize; written += (juce::int64)block.getSize())
            {
                random.fillBitsRandomly (block.getData(), block.getSize());
                out.write (block.getData(), block.getSize());
            }
        }

        sha256 = juce::SHA256 (installer).toHexString();
        const auto path = juce::JSON::toString (installer.getFullPathName());
        standIn.setRoutes (
            "[{\"method\": \"GET\", \"path\": \"/installer.bin\", \"replies\": [{\"body_file\": " + path +
            "}]}, {\"method\": \"GET\", \"path\": \"/silent.bin\", \"replies\": [{\"body_file\": " + path +
            ", \"stall_after\": 1048576, \"stall_ms\": 60000}]}]");
    }

    ~Setup() { folder.deleteRecursively(); }

    updater::VersionInfo offer (const juce::String& path) const
    {
        return updater::VersionInfo::parse ("9.0", standIn.getBaseUrl() + path, sha256);
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("kovra-bench-update", "");
    test_support::StandIn standIn{test_support::StandIn::Certificate::trusted, 3600};
    juce::File installer;
    juce::String sha256;
};

Setup& setup()
{
    static Setup shared;
    return shared;
}

double peakGrowthMB = 0.0;

juce::File downloadTarget()
{
    return setup().folder.getChildFile ("downloaded.bin");
}

juce::File curlTarget()
{
    return setup().folder.getChildFile ("curl.bin");
}

bool downloadOnce()
{
    downloadTarget().deleteFile();
    updater::DownloadUpdateThread download (downloadTarget(), juce::URL(), setup().offer ("/installer.bin"));

    while (download.getOutcome() == updater::DownloadUpdateThread::Outcome::running)
        juce::Thread::sleep (1);

    return download.getOutcome() == updater::DownloadUpdateThread::Outcome::complete &&
           downloadTarget().getSize() == fileSize;
}

bool curlOnce()
{
    curlTarget().deleteFile();
    return runCurl (
               {"-o", curlTarget().getFullPathName(), setup().standIn.getBaseUrl() + "/installer.bin"}) &&
           curlTarget().getSize() == fileSize;
}

void updateDownload (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto before = startPeakWatch();

        if (! downloadOnce())
        {
            state.SkipWithError ("download failed");
            return;
        }

        peakGrowthMB = juce::jmax (peakGrowthMB, (double)(readStatusKb ("VmHWM") - before) / 1024.0);
    }

    state.SetBytesProcessed ((int64_t)state.iterations() * fileSize);
    state.counters["peak_growth_MB"] = peakGrowthMB;
}

void curlDownload (benchmark::State& state)
{
    for (auto _ : state)
        if (! curlOnce())
        {
            state.SkipWithError ("curl failed");
            return;
        }

    state.SetBytesProcessed ((int64_t)state.iterations() * fileSize);
}

BENCHMARK (updateDownload)->Unit (benchmark::kMillisecond)->Iterations (bench::iterations (3));
BENCHMARK (curlDownload)->Unit (benchmark::kMillisecond)->Iterations (bench::iterations (3));

double secondsFor (bool (*transfer)())
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    return transfer() ? (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0 : -1.0;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

/** The median download-to-curl time ratio over runs that alternate, so a change in the machine's load
    falls on both sides alike. */
double pairedRatio()
{
    std::vector<double> ratios;

    for (int i = 0; i < bench::sized (5, 1); ++i)
    {
        const auto ours = secondsFor (downloadOnce), theirs = secondsFor (curlOnce);
        std::printf ("download %d: update download %.3f s, curl %.3f s\n", i + 1, ours, theirs);

        if (ours > 0.0 && theirs > 0.0)
            ratios.push_back (ours / theirs);
    }

    return median (ratios);
}

/** Milliseconds from the stop request until the download is gone, once some bytes have arrived. */
double stopLatencyMs (const char* path, juce::int64 bytesFirst)
{
    downloadTarget().deleteFile();
    auto download =
        std::make_unique<updater::DownloadUpdateThread> (downloadTarget(), juce::URL(), setup().offer (path));

    while (download->getProgress() * (double)fileSize < (double)bytesFirst &&
           download->getOutcome() == updater::DownloadUpdateThread::Outcome::running)
        juce::Thread::sleep (1);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    download.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    if (updater::DownloadUpdateThread::partFileFor (downloadTarget()).exists() || downloadTarget().exists())
        std::printf ("a stopped download left a file behind\n");

    return elapsed;
}

void printSummary()
{
    const auto ratio = pairedRatio();
    const auto rounds = bench::sized (5, 1);

    std::vector<double> running, silent;

    for (int i = 0; i < rounds; ++i)
    {
        running.push_back (stopLatencyMs ("/installer.bin", fileSize / 5));
        silent.push_back (stopLatencyMs ("/silent.bin", 512 * 1024));
    }

    std::printf ("\nupdate download: time / curl's %.2f (median of %d alternating pairs; goal <= 1.20), "
                 "peak memory growth %.1f MB (goal < 20)\n",
                 ratio, rounds, peakGrowthMB);
    std::printf (
        "stop: %.1f ms mid-transfer, %.1f ms with the server silent (worst of %d each; goal < 500)\n",
        *std::max_element (running.begin(), running.end()), *std::max_element (silent.begin(), silent.end()),
        rounds);
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (! setup().standIn.isRunning())
    {
        std::fprintf (stderr, "stand-in: %s\n", setup().standIn.getStartError().toRawUTF8());
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
