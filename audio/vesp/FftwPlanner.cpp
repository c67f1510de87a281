#include "audio/vesp/FftwPlanner.h"

#include "audio/vesp/AlignedArray.h"

#include <complex>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>

namespace vesp
{

namespace
{

/** Every FFTW planner call of the process (planning, destroying plans, wisdom) happens under it;
    a planner's own lock, when both are held, is taken second. */
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}

void destroy (FftwPlans& plans)
{
    if (plans.forward != nullptr)
        fftwf_destroy_plan (plans.forward);
    if (plans.inverse != nullptr)
        fftwf_destroy_plan (plans.inverse);

    plans = {};
}

/** Both plans of the length, or neither. */
FftwPlans makePlans (std::uint32_t length, unsigned int flags)
{
    // The planner looks at the arrays to learn their alignment and placement (measuring also
    // writes into them); later executions use the caller's arrays of the same kind.
    AlignedArray<float> signal (length);
    AlignedArray<std::complex<float>> spectrum (length / 2 + 1);
    auto* bins = reinterpret_cast<fftwf_complex*> (spectrum.data());
    const auto size = static_cast<int> (length);

    FftwPlans plans{fftwf_plan_dft_r2c_1d (size, signal.data(), bins, flags),
                    fftwf_plan_dft_c2r_1d (size, bins, signal.data(), flags)};

    if (plans.forward == nullptr || plans.inverse == nullptr)
        destroy (plans);

    return plans;
}

} // namespace

FftwPlanner::FftwPlanner()
{
    // Made first, the lock is destroyed last: the process's planner still takes it at exit.
    plannerLock();
}

FftwPlanner::~FftwPlanner()
{
    stopMeasuring();

    const std::lock_guard<std::mutex> lock (plannerLock());

    for (auto& [length, plans] : entries)
    {
        destroy (plans.estimated);
        destroy (plans.measured);
    }
}

FftwPlanner& FftwPlanner::getInstance()
{
    static FftwPlanner planner;
    return planner;
}

void FftwPlanner::useMeasuredPlans (const juce::File& file)
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    const std::lock_guard<std::mutex> state (stateLock);
    measure = true;

    if (file != wisdomFile)
    {
        wisdomFile = file;
        wisdomLoaded = false;
    }
}

void FftwPlanner::useEstimatedPlans()
{
    const std::lock_guard<std::mutex> state (stateLock);
    measure = false;
}

const FftwPlanner::Plans* FftwPlanner::find (std::uint32_t length)
{
    if (length < 2 || length > static_cast<std::uint32_t> (std::numeric_limits<int>::max()))
        return nullptr;

    {
        const std::lock_guard<std::mutex> state (stateLock);

        if (auto existing = entries.find (length); existing != entries.end())
            return &existing->second;
    }

    // A new length: known wisdom or heuristics give plans at once; measuring comes later.
    const std::lock_guard<std::mutex> lock (plannerLock());
    const std::lock_guard<std::mutex> state (stateLock);

    if (auto existing = entries.find (length); existing != entries.end())
        return &existing->second;

    FftwPlans known;

    if (measure)
    {
        loadWisdomOnce();
        known = makePlans (length, FFTW_MEASURE | FFTW_WISDOM_ONLY);
    }

    const auto estimated = known.forward == nullptr ? makePlans (length, FFTW_ESTIMATE) : FftwPlans{};

    if (known.forward == nullptr && estimated.forward == nullptr)
        return nullptr;

    auto& plans = entries[length];

    if (known.forward != nullptr)
    {
        plans.measured = known;
        plans.currentPlans = &plans.measured;
        plans.origin = Origin::wisdom;
        return &plans;
    }

    plans.estimated = estimated;
    plans.currentPlans = &plans.estimated;
    plans.origin = Origin::estimated;

    if (measure)
        measureInBackground (length, plans);

    return &plans;
}

FftwPlanner::Origin FftwPlanner::getOrigin (std::uint32_t length) const
{
    const std::lock_guard<std::mutex> state (stateLock);
    const auto existing = entries.find (length);
    return existing != entries.end() ? existing->second.origin.load() : Origin::none;
}

void FftwPlanner::waitUntilMeasured()
{
    std::unique_lock<std::mutex> state (stateLock);
    measurementsChanged.wait (state, [this] { return (toMeasure.empty() && ! measuring) || stopping; });
}

void FftwPlanner::stopMeasuring()
{
    std::thread ending;

    {
        const std::lock_guard<std::mutex> state (stateLock);
        stopping = true;
        ending = std::move (measurer);
    }

    measurementsChanged.notify_all();

    // A measurement under way cannot be interrupted; it ends within a few seconds.
    if (ending.joinable())
        ending.join();
}

void FftwPlanner::measureInBackground (std::uint32_t length, Plans& plans)
{
    if (stopping)
        return;

    toMeasure.emplace_back (length, &plans);

    if (! measurer.joinable())
        measurer = std::thread ([this] { runMeasurements(); });

    measurementsChanged.notify_all();
}

void FftwPlanner::runMeasurements()
{
    for (;;)
    {
        std::pair<std::uint32_t, Plans*> next;

        {
            std::unique_lock<std::mutex> state (stateLock);
            measurementsChanged.wait (state, [this] { return stopping || ! toMeasure.empty(); });

            if (stopping)
                return;

            next = toMeasure.front();
            toMeasure.pop_front();
            measuring = true;
        }

        FftwPlans timed;

        {
            const std::lock_guard<std::mutex> lock (plannerLock());
            timed = makePlans (next.first, FFTW_MEASURE);

            if (timed.forward != nullptr)
                saveWisdom();
        }

        {
            const std::lock_guard<std::mutex> state (stateLock);
            auto& plans = *next.second;

            // The estimated plans stay: a transform may still be running with them.
            if (timed.forward != nullptr)
            {
                plans.measured = timed;
                plans.currentPlans.store (&plans.measured, std::memory_order_release);
                plans.origin = Origin::measured;
            }

            measuring = false;
        }

        measurementsChanged.notify_all();
    }
}

void FftwPlanner::loadWisdomOnce()
{
    if (wisdomLoaded)
        return;

    wisdomLoaded = true;

    // A damaged file is refused: the next plan is measured again and writes the file anew.
    if (wisdomFile.existsAsFile())
        fftwf_import_wisdom_from_string (wisdomFile.loadFileAsString().toRawUTF8());
}

void FftwPlanner::saveWisdom() const
{
    if (wisdomFile == juce::File())
        return;

    const std::unique_ptr<char, decltype (&std::free)> text (fftwf_export_wisdom_to_string(), &std::free);

    if (text == nullptr || ! wisdomFile.getParentDirectory().createDirectory())
        return;

    // Written beside the file and moved into place, so another instance never reads half a file.
    juce::TemporaryFile temporary (wisdomFile, juce::TemporaryFile::useHiddenFile);

    if (temporary.getFile().replaceWithText (text.get()))
        temporary.overwriteTargetFileWithTemporary();
}

} // namespace vesp
