#include "model/SeparationJobs.h"

#include "foundation/exceptions/Exceptions.h"

#include <mutex>

namespace model
{

namespace
{
/** Stands in while no engine is built into the program: every order is refused. */
class NoSeparationJobs final : public SeparationJobs
{
public:
    void bind (const KovraValueTree&) override {}

    int queueSeparation (int, int, const juce::String&, const juce::String&) override
    {
        throw exception::Engine ("No separation engine");
    }

    void cancelSeparation (int) override {}
    void removeProjectSeparations (int) override {}
    void setResultDirectory (int, const juce::String&) override {}
    int getSeparationState (int) override { return noSuchJob; }
    Results getSeparationResults (int) override { return {}; }
};

std::mutex jobsLock;
std::unique_ptr<SeparationJobs> current;
} // namespace

SeparationJobs& SeparationJobs::get()
{
    std::lock_guard<std::mutex> lock (jobsLock);

    if (current == nullptr)
        current = std::make_unique<NoSeparationJobs>();

    return *current;
}

void SeparationJobs::set (std::unique_ptr<SeparationJobs> replacement)
{
    std::lock_guard<std::mutex> lock (jobsLock);
    current = std::move (replacement);
}

} // namespace model
