// A separation job's upload and download of a 200 MB file through the local
// stand-in, against the curl command-line tool moving the same bytes over the
// same connection kind. Each run reports bytes per second and how far the
// process's peak memory rose above its resident size during the transfer.
// The summary at the end gives the job-to-curl time ratios.

#include <benchmark/benchmark.h>

#include "BuildConfig.h"
#include "service/ServerSelector.h"
#include "service/engine/ProjectCache.h"
#include "service/engine/SeparationThread.h"
#include "standin/StandIn.h"

#include <juce_events/juce_events.h>
#include <map>

namespace
{

constexpr juce::int64 fileSize = 200 * 1024 * 1024;
constexpr int projectId = 900;

struct Setup
{
    Setup()
    {
        folder.createDirectory();
        source = folder.getChildFile ("source.wav");

        juce::FileOutputStream out (source);
        juce::MemoryBlock block (1 << 20);

        for (size_t i = 0; i < block.getSize(); ++i)
            static_cast<char*> (block.getData())[i] = (char)((i * 31 + 7) % 253);

        for (juce::int64 written = 0; written < fileSize; written += (juce::int64)block.getSize())
            out.write (block.getData(), block.getSize());

        out.flush();

        engine::SeparationTiming timing;
        engine::SeparationThread::setTiming (timing);
        API::ServerSelector::overrideServerUrls (standIn.getBaseUrl() + "/v2", standIn.getBaseUrl());

        job = std::make_unique<engine::SeparationThread> (
            1, projectId, folder.getChildFile ("work").getFullPathName(),
            folder.getChildFile ("result").getFullPathName(), source.getFullPathName());
        // An unsigned token naming user "bench"; the stand-in takes any bearer token.
        job->setAuthorizationHeader ("Authorization: Bearer e30.eyJzdWIiOiJiZW5jaCJ9.c2ln");
    }

    ~Setup() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("kovra-bench-transfer", "");
    test_support::StandIn standIn{test_support::StandIn::Certificate::trusted, 3600};
    juce::File source;
    std::unique_ptr<engine::SeparationThread> job;
};

Setup& setup()
{
    static Setup shared;
    return shared;
}

std::map<std::string, double> secondsPerRun;
std::map<std::string, double> memoryGrowthMB;

juce::int64 readStatusKb (const char* field)
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/self/status").loadFileAsString());

    for (const auto& line : lines)
        if (line.startsWith (field))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    return 0;
}

/** Resets the peak to the current resident size (Linux 4.0 and later) and gives that size. */
juce::int64 startPeakWatch()
{
    juce::File ("/proc/self/clear_refs").replaceWithText ("5");
    return readStatusKb ("VmRSS");
}

bool runCurl (const juce::StringArray& arguments)
{
    juce::StringArray command{"curl", "-sS", "--fail", "--cacert", build_config::testCaFile};
    command.addArray (arguments);
    juce::ChildProcess curl;

    if (! curl.start (command, juce::ChildProcess::wantStdErr))
        return false;

    curl.readAllProcessOutput();
    return curl.getExitCode() == 0;
}

template <typename Transfer>
void measure (benchmark::State& state, const std::string& name, Transfer&& transfer)
{
    double seconds = 0.0, growth = 0.0;

    for (auto _ : state)
    {
        const auto before = startPeakWatch();
        const auto start = juce::Time::getMillisecondCounterHiRes();

        if (! transfer())
        {
            state.SkipWithError ("transfer failed");
            return;
        }

        seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        growth = juce::jmax (growth, (double)(readStatusKb ("VmHWM") - before) / 1024.0);
    }

    state.SetBytesProcessed ((int64_t)state.iterations() * fileSize);
    state.counters["peak_growth_MB"] = growth;
    secondsPerRun[name] = seconds / (double)state.iterations();
    memoryGrowthMB[name] = growth;
}

juce::String uploadAddress()
{
    return setup().standIn.getBaseUrl() + "/upload/bench/curl.wav?signature=bench";
}

void jobUpload (benchmark::State& state)
{
    auto& s = setup();
    measure (state, "job upload",
             [&]
             {
                 engine::ProjectCache::drop (projectId);

                 try
                 {
                     s.job->upload();
                 }
                 catch (const std::exception&)
                 {
                     return false;
                 }

                 return s.job->getSourceAddress().isNotEmpty();
             });
}

void curlUpload (benchmark::State& state)
{
    auto& s = setup();
    measure (state, "curl upload",
             [&] {
                 return runCurl ({"-T", s.source.getFullPathName(), uploadAddress()});
             });
}

void jobDownload (benchmark::State& state)
{
    auto& s = setup();
    runCurl ({"-T", s.source.getFullPathName(), uploadAddress()});
    const auto target = s.folder.getChildFile ("work").getChildFile ("voice.wav");

    measure (state, "job download",
             [&]
             {
                 target.deleteFile();

                 try
                 {
                     s.job->downloadFile (s.standIn.getBaseUrl() + "/api/results/curl.wav", target);
                 }
                 catch (const std::exception&)
                 {
                     return false;
                 }

                 return target.getSize() == fileSize;
             });
}

void curlDownload (benchmark::State& state)
{
    auto& s = setup();
    const auto target = s.folder.getChildFile ("curl-download.wav");

    measure (state, "curl download",
             [&]
             {
                 target.deleteFile();
                 return runCurl ({"-o", target.getFullPathName(),
                                  s.standIn.getBaseUrl() + "/storage/curl.wav?signature=bench"}) &&
                        target.getSize() == fileSize;
             });
}

BENCHMARK (jobUpload)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (curlUpload)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (jobDownload)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (curlDownload)->Unit (benchmark::kMillisecond)->Iterations (3);

void printSummary()
{
    auto ratio = [] (const char* job, const char* curl)
    {
        const auto ours = secondsPerRun[job], theirs = secondsPerRun[curl];
        return theirs > 0.0 ? ours / theirs : 0.0;
    };

    std::printf ("\nupload: job/curl time %.2f (goal <= 1.20), peak memory growth %.1f MB (goal < 20)\n",
                 ratio ("job upload", "curl upload"), memoryGrowthMB["job upload"]);
    std::printf ("download: job/curl time %.2f (goal <= 1.20), peak memory growth %.1f MB (goal < 20)\n",
                 ratio ("job download", "curl download"), memoryGrowthMB["job download"]);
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
