#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <unordered_map>
#include <utility>

namespace engine
{

/** What the client remembers of one project's work on the service. */
struct ProjectCacheEntry
{
    /** Storage address of the project's last upload. */
    juce::String uploadAddress;

    /** End of the entry's validity, milliseconds since 1970. */
    juce::int64 expiresAt = 0;

    /** Server results of finished requests: request key -> (stem address, stemless address). */
    std::unordered_map<juce::String, std::pair<juce::String, juce::String>> jobResults;

    /** Jobs of the project that have started and still exist. */
    int useCount = 0;

    /** The request form fixed for the project's requests. */
    std::optional<int> separationMethod;
};

/** The process-wide per-project cache that lets a later separation of the same
    source skip the upload and reuse finished server results.

    Every operation looks the project up, making an empty entry when it has
    none, and runs under one lock: the jobs' threads, the engine thread and
    whichever thread destroys a job all use it.
*/
class ProjectCache
{
public:
    using Result = std::pair<juce::String, juce::String>;

    /** A job of the project starts: a new or expired entry begins a fresh validity span. */
    static void countJob (int projectId, juce::int64 now, juce::int64 validityMs);

    /** A job that was counted is gone; the last one takes the entry with it. */
    static void releaseJob (int projectId);

    /** Forgets everything about the project (a job starts over). */
    static void drop (int projectId);

    /** The last upload's address while the entry is valid, else empty. */
    static juce::String findUpload (int projectId, juce::int64 now);

    static void storeUpload (int projectId, const juce::String& address, juce::int64 now,
                             juce::int64 validityMs);

    /** The project's request form: fixed to the given one on first use. */
    static int fixSeparationMethod (int projectId, int method);

    static std::optional<Result> findResult (int projectId, const juce::String& requestKey);
    static void storeResult (int projectId, const juce::String& requestKey, const Result& result);

    /** A copy of the entry, made if missing; for inspection. */
    static ProjectCacheEntry getEntry (int projectId);
};

} // namespace engine
