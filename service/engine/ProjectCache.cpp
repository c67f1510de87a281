/*
 * Holds one table for the whole process, with an entry per project, guarded by a single mutex.
 * countJob and releaseJob count the jobs using an entry, and the last release erases it; in
 * between, jobs share its upload address, method and results. Apart from releaseJob and drop,
 * access goes through withEntry, which adds an entry for an unknown project, so even a lookup
 * creates one.
 */
#include "service/engine/ProjectCache.h"

#include <mutex>

namespace engine
{

namespace
{
struct Cache
{
    std::mutex lock;
    std::unordered_map<int, ProjectCacheEntry> entries;
};

Cache& cache()
{
    static Cache shared;
    return shared;
}

// The function runs under the mutex, which is not recursive, so it must not call back into
// ProjectCache. The plain auto return makes a copy before the lock is released.
template <typename Function>
auto withEntry (int projectId, Function&& function)
{
    auto& shared = cache();
    std::lock_guard<std::mutex> guard (shared.lock);
    return function (shared.entries[projectId]);
}
} // namespace

void ProjectCache::countJob (int projectId, juce::int64 now, juce::int64 validityMs)
{
    withEntry (projectId,
               [&] (ProjectCacheEntry& entry)
               {
                   if (entry.useCount == 0)
                   {
                       entry.expiresAt = now + validityMs;
                   }
                   else if (entry.expiresAt < now)
                   {
                       // The count outlives the reset, or the earlier jobs' releases would erase
                       // the entry under the new one. With expiry 1500, one job counted, now 1600
                       // and validity 500, the rest is cleared, the expiry becomes 2100 and the
                       // count 2.
                       const auto count = entry.useCount;
                       entry = {};
                       entry.useCount = count;
                       entry.expiresAt = now + validityMs;
                   }

                   ++entry.useCount;
               });
}

void ProjectCache::releaseJob (int projectId)
{
    auto& shared = cache();
    std::lock_guard<std::mutex> guard (shared.lock);
    const auto found = shared.entries.find (projectId);

    // Zero or below, since an entry recreated after drop may count fewer jobs than are still to be
    // released.
    if (found != shared.entries.end() && --found->second.useCount <= 0)
        shared.entries.erase (found);
}

void ProjectCache::drop (int projectId)
{
    auto& shared = cache();
    std::lock_guard<std::mutex> guard (shared.lock);
    shared.entries.erase (projectId);
}

juce::String ProjectCache::findUpload (int projectId, juce::int64 now)
{
    // Expiry hides only the upload address here; findResult does not look at it.
    return withEntry (projectId, [&] (ProjectCacheEntry& entry)
                      { return entry.expiresAt > now ? entry.uploadAddress : juce::String(); });
}

void ProjectCache::storeUpload (int projectId, const juce::String& address, juce::int64 now,
                                juce::int64 validityMs)
{
    withEntry (projectId,
               [&] (ProjectCacheEntry& entry)
               {
                   entry.uploadAddress = address;
                   // Renews the whole entry, so the time at which countJob would clear it moves
                   // too.
                   entry.expiresAt = now + validityMs;
               });
}

int ProjectCache::fixSeparationMethod (int projectId, int method)
{
    return withEntry (projectId,
                      [&] (ProjectCacheEntry& entry)
                      {
                          if (! entry.separationMethod.has_value())
                              entry.separationMethod = method;

                          return *entry.separationMethod;
                      });
}

std::optional<ProjectCache::Result> ProjectCache::findResult (int projectId, const juce::String& requestKey)
{
    return withEntry (projectId,
                      [&] (ProjectCacheEntry& entry) -> std::optional<Result>
                      {
                          const auto found = entry.jobResults.find (requestKey);

                          if (found == entry.jobResults.end())
                              return std::nullopt;

                          return found->second;
                      });
}

void ProjectCache::storeResult (int projectId, const juce::String& requestKey, const Result& result)
{
    withEntry (projectId, [&] (ProjectCacheEntry& entry) { entry.jobResults[requestKey] = result; });
}

ProjectCacheEntry ProjectCache::getEntry (int projectId)
{
    return withEntry (projectId, [] (ProjectCacheEntry& entry) { return entry; });
}

} // namespace engine
