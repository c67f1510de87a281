#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fftw3.h>
#include <juce_core/juce_core.h>
#include <map>
#include <mutex>
#include <thread>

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

    Nobody waits for a measurement: while one runs on the planner's own
    thread, a length's transforms use its estimated plans, and they switch to
    the measured ones as soon as these are ready (both kinds work on the same
    arrays, so a transform may run with either).

    FFTW's planner is not thread-safe, so every planner call of the process
    goes through one lock. find() takes it only for a length it has not seen:
    call it where a short wait is fine, never on the audio thread. Executing a
    plan needs no lock.
*/
class FftwPlanner
{
public:
    /** How a length's current plans came about. */
    enum class Origin
    {
        none,      ///< not planned
        estimated, ///< from heuristics
        measured,  ///< timed on this machine now
        wisdom     ///< measured plans rebuilt from known wisdom
    };

    /** The plans of one length as the transforms use them: estimated ones until measured ones
        replace them. */
    class Plans
    {
    public:
        const FftwPlans& current() const noexcept { return *currentPlans.load (std::memory_order_acquire); }

    private:
        friend class FftwPlanner;

        FftwPlans estimated, measured;
        std::atomic<const FftwPlans*> currentPlans{nullptr};
        std::atomic<Origin> origin{Origin::none};
    };

    FftwPlanner();
    ~FftwPlanner();

    /** The planner every transform of the process takes its plans from. */
    static FftwPlanner& getInstance();

    /** New lengths get measured plans from now on, from the wisdom in this file when it knows
        them; what measuring learns is written back to it. */
    void useMeasuredPlans (const juce::File& wisdomFile);

    /** New lengths get estimated plans only (the default). */
    void useEstimatedPlans();

    /** The plans for length, made on first use; nullptr when FFTW cannot plan it. */
    const Plans* find (std::uint32_t length);

    /** How the current plans of this length were made. */
    Origin getOrigin (std::uint32_t length) const;

    /** Waits until every measurement asked for so far is done. */
    void waitUntilMeasured();

    /** Ends the measuring thread, after the measurement under way (which cannot be interrupted): what
        is still queued keeps its estimated plans, and nothing is measured from then on. The program
        calls it as it quits, so that no file is being written when the process ends. */
    void stopMeasuring();

private:
    // Both called holding the process-wide planner lock.
    void loadWisdomOnce();
    void saveWisdom() const;

    void measureInBackground (std::uint32_t length, Plans& plans);
    void runMeasurements();

    mutable std::mutex stateLock; // the map and the queue; never held while planning
    std::map<std::uint32_t, Plans> entries;
    bool measure = false;
    juce::File wisdomFile;
    bool wisdomLoaded = false;

    std::deque<std::pair<std::uint32_t, Plans*>> toMeasure;
    bool measuring = false;
    bool stopping = false;
    std::condition_variable measurementsChanged;
    std::thread measurer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FftwPlanner)
};

} // namespace vesp
