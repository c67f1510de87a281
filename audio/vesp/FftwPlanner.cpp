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

/** Every FFTW planner call of the process (planning, destroying plans, wisdom) happens under it. */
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
    const std::lock_guard<std::mutex> lock (plannerLock());

    for (auto& [length, entry] : entries)
        destroy (entry.plans);
}

FftwPlanner& FftwPlanner::getInstance()
{
    static FftwPlanner planner;
    return planner;
}

void FftwPlanner::useMeasuredPlans (const juce::File& file)
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    measure = true;

    if (file != wisdomFile)
    {
        wisdomFile = file;
        wisdomLoaded = false;
    }
}

void FftwPlanner::useEstimatedPlans()
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    measure = false;
}

const FftwPlans* FftwPlanner::find (std::uint32_t length)
{
    if (length < 2 || length > static_cast<std::uint32_t> (std::numeric_limits<int>::max()))
        return nullptr;

    const std::lock_guard<std::mutex> lock (plannerLock());

    if (auto existing = entries.find (length); existing != entries.end())
        return &existing->second.plans;

    auto entry = plan (length);

    if (entry.origin == Origin::none)
        return nullptr;

    return &(entries[length] = entry).plans;
}

FftwPlanner::Origin FftwPlanner::getOrigin (std::uint32_t length) const
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    const auto existing = entries.find (length);
    return existing != entries.end() ? existing->second.origin : Origin::none;
}

FftwPlanner::Entry FftwPlanner::plan (std::uint32_t length)
{
    if (measure)
    {
        loadWisdomOnce();

        if (auto known = makePlans (length, FFTW_MEASURE | FFTW_WISDOM_ONLY); known.forward != nullptr)
            return {known, Origin::wisdom};

        if (auto timed = makePlans (length, FFTW_MEASURE); timed.forward != nullptr)
        {
            saveWisdom();
            return {timed, Origin::measured};
        }
    }

    if (auto estimated = makePlans (length, FFTW_ESTIMATE); estimated.forward != nullptr)
        return {estimated, Origin::estimated};

    return {};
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
