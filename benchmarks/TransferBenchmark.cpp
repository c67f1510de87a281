// A separation job's upload and download of a 200 MB file through the local
// stand-in, against the curl command-line tool moving the same bytes over the
// same connection kind. Each run reports bytes per second and how far the
// process's peak memory rose above its resident size during the transfer.
// The summary at the end gives the job-to-curl time ratios of alternating runs.
// What each side does:
//   job upload     asks the services API for an upload address, then PUTs the file there
//   curl upload    PUTs the file to a new name on the storage (a new one every run, like the job)
//   job download   asks the services API for the result (a redirect), then GETs it from storage
//   curl download  GETs the same stored file from storage directly

#include <benchmark/benchmark.h>

#include "BuildConfig.h"
#include "benchmarks/SmokeRun.h"
#include "benchmarks/TransferTools.h"
#include "service/ServiceBehaviour.h"
#include "service/engine/ProjectCache.h"
#include "service/engine/SeparationThread.h"
#include "standin/StandIn.h"

#include <algorithm>
#include <cstdio>
#include <juce_events/juce_events.h>
#include <map>
#include <unistd.h>

namespace
{

const juce::int64 fileSize = bench::sized (200, 2) * juce::int64 (1024 * 1024);
constexpr int projectId = 900;

/** The program's own pauses and limits, with the stand-in as the service. */
struct StandInService : API::ServiceBehaviour
{
    explicit StandInService (const juce::String& baseUrl) : url (baseUrl) {}

    API::ServerAddresses getServerAddresses() const override { return {url + "/v2", url}; }

    const juce::String url;
};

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

        API::ServiceBehaviour::set (std::make_shared<StandInService> (standIn.getBaseUrl()));

        job = std::make_unique<engine::SeparationThread> (
            1, projectId, folder.getChildFile ("work").getFullPathName(),
            folder.getChildFile ("result").getFullPathName(), source.getFullPathName(),
            std::make_shared<engine::SharedAuthorization>());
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

std::map<std::string, double> memoryGrowthMB;

/** Puts the files written so far on disk first: the gigabytes the uploads leave in the page
    cache would otherwise throttle the writes of whichever transfer comes next. */
void settleDisk()
{
    ::sync();
}

template <typename Transfer>
void measure (benchmark::State& state, const std::string& name, Transfer&& transfer)
{
    double growth = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        settleDisk();
        state.ResumeTiming();
        const auto before = startPeakWatch();

        if (! transfer())
        {
            state.SkipWithError ("transfer failed");
            return;
        }

        growth = juce::jmax (growth, (double)(readStatusKb ("VmHWM") - before) / 1024.0);
    }

    state.SetBytesProcessed ((int64_t)state.iterations() * fileSize);
    state.counters["peak_growth_MB"] = growth;
    memoryGrowthMB[name] = growth;
}

/** A name not used before: the job too uploads every source to a name of its own. */
juce::String uploadAddress()
{
    static int uploads = 0;
    return setup().standIn.getBaseUrl() + "/upload/bench/curl" + juce::String (++uploads) +
           ".wav?signature=bench";
}

/** The file the downloads fetch, stored once. */
juce::String storedName()
{
    return "stored.wav";
}

juce::File jobTarget()
{
    return setup().folder.getChildFile ("work").getChildFile ("voice.wav");
}

juce::File curlTarget()
{
    return setup().folder.getChildFile ("curl-download.wav");
}

bool jobUploadOnce()
{
    auto& s = setup();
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
}

bool curlUploadOnce()
{
    return runCurl ({"-T", setup().source.getFullPathName(), uploadAddress()});
}

bool jobDownloadOnce()
{
    auto& s = setup();
    jobTarget().deleteFile();

    try
    {
        s.job->downloadFile (s.standIn.getBaseUrl() + "/api/results/" + storedName(), jobTarget());
    }
    catch (const std::exception&)
    {
        return false;
    }

    return jobTarget().getSize() == fileSize;
}

bool curlDownloadOnce()
{
    curlTarget().deleteFile();
    return runCurl ({"-o", curlTarget().getFullPathName(),
                     setup().standIn.getBaseUrl() + "/storage/" + storedName() + "?signature=bench"}) &&
           curlTarget().getSize() == fileSize;
}

void jobUpload (benchmark::State& state)
{
    measure (state, "job upload", jobUploadOnce);
}

void curlUpload (benchmark::State& state)
{
    measure (state, "curl upload", curlUploadOnce);
}

bool storeDownloadedFile()
{
    return runCurl ({"-T", setup().source.getFullPathName(),
                     setup().standIn.getBaseUrl() + "/upload/bench/" + storedName() + "?signature=bench"});
}

void jobDownload (benchmark::State& state)
{
    storeDownloadedFile();
    measure (state, "job download", jobDownloadOnce);
}

void curlDownload (benchmark::State& state)
{
    measure (state, "curl download", curlDownloadOnce);
}

BENCHMARK (jobUpload)->Unit (benchmark::kMillisecond)->Iterations (bench::iterations (3));
BENCHMARK (curlUpload)->Unit (benchmark::kMillisecond)->Iterations (bench::iterations (3));
BENCHMARK (jobDownload)->Unit (benchmark::kMillisecond)->Iterations (bench::iterations (3));
BENCHMARK (curlDownload)->Unit (benchmark::kMillisecond)->Iterations (bench::iterations (3));

double secondsFor (bool (*transfer)())
{
    settleDisk();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    return transfer() ? (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0 : -1.0;
}

/** The median job-to-curl time ratio over runs that alternate, so a change in the machine's load
    falls on both sides alike. */
const int pairs = bench::sized (8, 1);

double pairedRatio (const char* name, bool (*job)(), bool (*curl)())
{
    std::vector<double> ratios;

    for (int i = 0; i < pairs; ++i)
    {
        const auto ours = secondsFor (job), theirs = secondsFor (curl);
        std::printf ("%s %d: job %.3f s, curl %.3f s\n", name, i + 1, ours, theirs);

        if (ours > 0.0 && theirs > 0.0)
            ratios.push_back (ours / theirs);
    }

    if (ratios.empty())
        return 0.0;

    std::sort (ratios.begin(), ratios.end());
    const auto middle = ratios.size() / 2;
    return ratios.size() % 2 == 0 ? (ratios[middle - 1] + ratios[middle]) / 2.0 : ratios[middle];
}

void printSummary()
{
    storeDownloadedFile();
    const auto upload = pairedRatio ("upload", jobUploadOnce, curlUploadOnce);
    const auto download = pairedRatio ("download", jobDownloadOnce, curlDownloadOnce);

    std::printf ("\nupload: job/curl time %.2f (median of %d alternating pairs; goal <= 1.20), "
                 "peak memory growth %.1f MB (goal < 20)\n",
                 upload, pairs, memoryGrowthMB["job upload"]);
    std::printf ("download: job/curl time %.2f (median of %d alternating pairs; goal <= 1.10), "
                 "peak memory growth %.1f MB (goal < 20)\n",
                 download, pairs, memoryGrowthMB["job download"]);
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    std::printf (
        "job upload: asks the services API for an upload address, then PUTs the file there\n"
        "curl upload: PUTs the file to a new name on the storage, a new one every run\n"
        "job download: asks the services API for the result (a redirect), then GETs it from storage\n"
        "curl download: GETs the same stored file from storage directly\n"
        "Before each transfer the page cache is written out, so that no transfer pays for another's.\n\n");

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
