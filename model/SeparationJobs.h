#pragma once

#include "foundation/tree/KovraValueTree.h"
#include "service/engine/JobState.h"

#include <juce_core/juce_core.h>
#include <memory>
#include <utility>
#include <vector>

namespace model
{

/** What the projects and the model controller ask of the separation engine.

    The engine keeps the jobs; a project only queues, cancels and collects them
    by id. The application talks to the process-wide engine; tests install a
    stand-in whose job states they set by hand. Message thread only.
*/
class SeparationJobs
{
public:
    /** One result: the stem file's name in the result folder and its stem type. */
    using Results = std::vector<std::pair<juce::String, int>>;

    virtual ~SeparationJobs() = default;

    /** Creates the root's "engine" node and lets the engine publish into it. */
    virtual void bind (const KovraValueTree& root) = 0;

    /** Queues a job and gives its id; throws exception::Engine for a type the engine does not have. */
    virtual int queueSeparation (int projectId, int type, const juce::String& sourcePath,
                                 const juce::String& resultDirectory) = 0;

    virtual void cancelSeparation (int jobId) = 0;

    /** Drops every job of a project that is going away. */
    virtual void removeProjectSeparations (int projectId) = 0;

    /** Where a running job puts its results once they are taken. */
    virtual void setResultDirectory (int jobId, const juce::String& directory) = 0;

    /** The job's state (engine::JobState); noSuchJob for an id the engine does not know. */
    virtual int getSeparationState (int jobId) = 0;

    /** Moves a finished job's files into its result directory and lists them; empty for any
        other job. May throw exception::FileSystem. */
    virtual Results getSeparationResults (int jobId) = 0;

    /** The jobs in use. */
    static SeparationJobs& get();

    /** Replaces the jobs in use (tests); nullptr goes back to the process-wide engine. */
    static void set (std::unique_ptr<SeparationJobs> replacement);
};

} // namespace model
