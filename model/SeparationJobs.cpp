/*
 * Hands out one replaceable object through which separation requests reach the engine. The default
 * implementation forwards its calls to the engine singleton and has no fields of its own, so
 * dropping it and building another loses no state. get() builds it on demand and set() swaps it;
 * both hold the same mutex while they touch the shared pointer.
 */
#include "model/SeparationJobs.h"

#include "service/engine/SeparationEngine.h"

#include <mutex>

namespace model
{

namespace
{
/** The process-wide separation engine. */
class EngineSeparationJobs final : public SeparationJobs
{
public:
    void bind (const KovraValueTree& root) override { engine().bind (root); }

    int queueSeparation (int projectId, int type, const juce::String& sourcePath,
                         const juce::String& resultDirectory) override
    {
        return engine().queueSeparation (projectId, type, sourcePath, resultDirectory);
    }

    void cancelSeparation (int jobId) override { engine().cancelSeparation (jobId); }
    void removeProjectSeparations (int projectId) override { engine().removeProjectSeparations (projectId); }

    void setResultDirectory (int jobId, const juce::String& directory) override
    {
        engine().setResultDirectory (jobId, directory);
    }

    int getSeparationState (int jobId) override { return engine().getSeparationState (jobId); }
    Results getSeparationResults (int jobId) override { return engine().getSeparationResults (jobId); }

private:
    static engine::SeparationEngine& engine() { return engine::SeparationEngine::getInstance(); }
};

std::mutex jobsLock;
std::unique_ptr<SeparationJobs> current;
} // namespace

SeparationJobs& SeparationJobs::get()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    std::lock_guard<std::mutex> lock (jobsLock);

    // Null on the first call and again after set (nullptr); both cases build the engine-backed
    // object here.
    if (current == nullptr)
        current = std::make_unique<EngineSeparationJobs>();

    return *current;
}

void SeparationJobs::set (std::unique_ptr<SeparationJobs> replacement)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    std::lock_guard<std::mutex> lock (jobsLock);
    // The previous object is destroyed here, so a reference obtained earlier from get() must not
    // be used after this call.
    current = std::move (replacement);
}

} // namespace model
