#pragma once

#include <cstdint>
#include <fftw3.h>
#include <juce_core/juce_core.h>
#include <map>

namespace vesp
{

/** The forward and inverse FFTW plans of one length. */
struct FftwPlans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

/** Makes FFTW plans, one forward and one inverse per length, and keeps them while it lives.

    Estimated plans are made at once from heuristics. Measured plans time the
    candidate algorithms, which takes a second or more per length the first
    time but gives faster transforms; what the measurement learns is FFTW's
    "wisdom", kept in a file so that later starts and every other processor
    get the same plans in milliseconds. A missing or damaged wisdom file only
    costs the measuring time again; the file is then written anew.

    FFTW's planner is not thread-safe, so every planner call of the process
    goes through one lock, which find() takes: call it where waiting is fine,
    never on the audio thread. Executing a finished plan needs no lock.
*/
class FftwPlanner
{
public:
    /** How a length's plans came about. */
    enum class Origin
    {
        none,      ///< not planned
        estimated, ///< from heuristics
        measured,  ///< timed now
        wisdom     ///< measured plans rebuilt from known wisdom
    };

    FftwPlanner();
    ~FftwPlanner();

    /** The planner every transform of the process takes its plans from. */
    static FftwPlanner& getInstance();

    /** New plans are measured from now on; the wisdom is read from this file before the next plan
        is made and written back to it whenever measuring learnt something. */
    void useMeasuredPlans (const juce::File& wisdomFile);

    /** New plans are estimated from now on (the default). */
    void useEstimatedPlans();

    /** The plans for length, made on first use; nullptr when FFTW cannot plan it. */
    const FftwPlans* find (std::uint32_t length);

    /** How the plans of this length were made. */
    Origin getOrigin (std::uint32_t length) const;

private:
    struct Entry
    {
        FftwPlans plans;
        Origin origin = Origin::none;
    };

    // Called holding the process-wide planner lock.
    Entry plan (std::uint32_t length);
    void loadWisdomOnce();
    void saveWisdom() const;

    std::map<std::uint32_t, Entry> entries;
    bool measure = false;
    juce::File wisdomFile;
    bool wisdomLoaded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FftwPlanner)
};

} // namespace vesp
