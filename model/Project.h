#pragma once

#include "foundation/sources/ProjectSources.h"
#include "foundation/tree/KovraValueTree.h"
#include "foundation/tree/ScopedListener.h"
#include "model/OriginalTrack.h"
#include "model/Separation.h"

#include <juce_events/juce_events.h>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace model
{

/** One open project: its folder on disk, its node i_project in the model tree with
    the original track and the finished separations below it, and the separation
    jobs it has ordered.

    Views never call a project: they write "separation_to_create" and
    "separation_to_cancel" on its node and the project carries the requests out.
    Finished jobs are collected by a 100 ms timer. The folder outlives the
    object: closing a project leaves it on disk. Message thread only.
*/
class Project : public KovraValueTree::Listener, private juce::Timer
{
public:
    /** How often the project asks the engine about its jobs. */
    static constexpr int resultTimerMs = 100;

    Project();
    ~Project() override;

    /** Makes the project from an audio file, copied into the folder's "Resources".
        Throws exception::ProjectModelCreation or exception::FileSystem; the folder is
        deleted again on failure. automaticType -1 orders no separation. */
    void create (KovraValueTree rootWithPrefix, const juce::File& projectFolder, const juce::File& source,
                 int index, int automaticType);

    /** Builds the project from a project file. Throws exception::ProjectModelCreation or
        exception::FileSystem; the folder is left as it was. */
    void load (KovraValueTree rootWithPrefix, const juce::File& projectFile, int index);

    /** The project file's document, from the tree as it is now. */
    std::unique_ptr<juce::XmlElement> createXml() const;

    /** Writes the project file in place; throws exception::ProjectModelSave. */
    void save();

    /** Copies the project into a new folder and writes its project file there; the project then
        lives there under the folder's name. Gives the file's full path, or an empty text when the
        folder was the project's own (saved in place). Throws exception::ProjectModelSave. */
    juce::String saveAs (const juce::File& newFolder);

    /** Makes the node under the root; throws std::invalid_argument for any other parent. */
    void bind (KovraValueTree rootWithPrefix);

    /** Leaves the tree and drops every track; deletes the folder only when asked. */
    void close (bool deleteFolder);

    /** Renames the project; a new name also marks it changed. */
    void setName (const juce::String& newName);

    /** Orders a separation; throws exception::ProjectModelSeparationRequest when the engine refuses. */
    void requestSeparation (int type);

    /** Fills an empty record with the readers of the original and of the selected separation. */
    void getPlaybackSources (ProjectSources& sources) const;

    bool isIntact() const;
    bool isModified() const;
    int getSelectedSeparationType() const;
    std::vector<int> getSelectedStemTypes() const;
    bool hasSeparations() const { return ! separations.empty(); }

    int getBitsPerSample() const;
    juce::String getFormatName() const;
    juce::StringPairArray getMetadata() const;

    /** Unlinks the node from the tree. */
    void detach();

    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    int getId() const noexcept { return id; }
    const juce::String& getName() const noexcept { return name; }
    const juce::File& getFolder() const noexcept { return folder; }
    const juce::File& getSourceFile() const noexcept { return sourceFile; }
    bool isNewProject() const noexcept { return isNew; }
    const juce::ValueTree& getNode() const noexcept { return node; }

    /** The project's node with its index as prefix, as its sources and separations are found from it. */
    const KovraValueTree& getHandle() const noexcept { return handle; }
    const OriginalTrack* getOriginalTrack() const noexcept { return originalTrack.get(); }
    const std::map<int, std::unique_ptr<Separation>>& getSeparations() const noexcept { return separations; }

    /** The jobs ordered and not yet taken, failed or cancelled: (separation type, job id). */
    const std::vector<std::pair<int, int>>& getJobs() const noexcept { return jobs; }

private:
    using Job = std::pair<int, int>;

    void timerCallback() override;
    void copySourceIntoResources (const juce::File& source);
    void onSeparationFinished (int type, int jobId);
    void onSeparationFailed (const std::exception& failure);
    void takeResults (int type, int jobId);
    void loadSeparations (const juce::XmlElement& document, bool usedDefault, bool older);
    static void showLoadNotices (const std::exception* separationFailure, bool usedDefault, bool older);
    static juce::String selectionAfterLoad (const juce::XmlElement& document, const juce::Array<int>& loaded);
    static juce::String selectionAmong (const juce::Array<int>& available);
    static juce::String nameFor (const juce::File& projectFile);
    void forgetSeparation (int type);
    juce::File getOriginalFile() const;
    void publishNewProject();
    void removeJob (const Job& job);
    void removePending (int type);
    void requestListed (const juce::Identifier& property);
    void cancelListed();
    juce::File resultFolderFor (int type) const;
    [[noreturn]] void failLoading (const text::MessageText& message);

    int id = -1;
    juce::String name;
    juce::File folder;
    juce::File sourceFile;
    bool isNew = true;
    std::vector<Job> jobs;
    std::unique_ptr<OriginalTrack> originalTrack;
    std::map<int, std::unique_ptr<Separation>> separations;
    juce::ValueTree node;
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> nodeListener{*this};
    KovraValueTree handle{juce::ValueTree()};
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Project)
};

} // namespace model
