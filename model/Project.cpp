/*
 * Runs one project from creation or loading, through its separation jobs, to saving. The state
 * that views see lives in properties of the project's node: they write lists of types to create or
 * cancel there, the node listener turns these into engine jobs, and a timer polls the jobs and
 * publishes their results. create() and load() both bind the node first and attach the listener
 * only after the initial values are written. The project's folder holds the source copy and one
 * result folder per separation type, so a save elsewhere must redirect the jobs still running.
 */
#include "model/Project.h"

#include "foundation/analytics/Analytics.h"
#include "foundation/errors/ErrorHandler.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/text/ParseInt.h"
#include "foundation/tree/Identifiers.h"
#include "model/ProjectFile.h"
#include "model/SeparationJobs.h"
#include "service/Separation.h"

#include <algorithm>
#include <juce_gui_basics/juce_gui_basics.h>
#include <stdexcept>

namespace model
{

namespace
{
// The selection is stored as text, unlike the integer lists beside it, so "no separation" is
// compared as a string.
const char* const noSelection = "-1";

using SharedCommandManager = juce::SharedResourcePointer<juce::ApplicationCommandManager>;

// The array arrives by value, so the caller's list is untouched. Each occurrence goes: [2, 3, 2]
// without 2 gives [3].
juce::Array<int> withoutType (juce::Array<int> types, int type)
{
    types.removeAllInstancesOf (type);
    return types;
}

void showFailure (const std::exception& failure)
{
    error_handler::ErrorHandler::getInstance().showFailure (failure);
}

/** Holds a lock taken the way every worker of the program takes it: try, and sleep 10 ms between tries. */
class ScopedLockByTrying
{
public:
    // Blocks the calling thread until the lock is free; there is no timeout, so a holder must not
    // wait for this thread in turn.
    explicit ScopedLockByTrying (const juce::CriticalSection& lockToTake) : taken (lockToTake)
    {
        while (! taken.tryEnter())
            juce::Thread::sleep (10);
    }

    ~ScopedLockByTrying() { taken.exit(); }

private:
    // Only a reference is kept, so the lock must outlive this object.
    const juce::CriticalSection& taken;
};

// Types are numbered from 0: with a count of 4, types 0 to 3 are known, and 4 or -1 is not.
bool isKnownSeparationType (int type)
{
    return type >= 0 && type < separations::getSeparationTypeCount();
}
} // namespace

Project::Project() = default;

Project::~Project()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    stopTimer();

    // Leaves first: its own last writes must not call back into a project being destroyed.
    nodeListener.detach();

    if (node.isValid())
    {
        // The views drop their pending marks before the node goes.
        KovraValueTree::setIntArray (node, ids::pendingSeparation, {});
        KovraValueTree::removeFromParent (node);
    }

    // create() and load() set the id before a job can be queued, so a project still at -1 has none
    // to remove.
    if (id != -1)
        SeparationJobs::get().removeProjectSeparations (id);

    separations.clear();
    originalTrack.reset();
}

void Project::bind (KovraValueTree rootWithPrefix)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // Only a valid tree of the root type may hold a project. On refusal the project is emptied
    // before the throw, but its folder stays on disk.
    if (! rootWithPrefix.tree.isValid() || rootWithPrefix.tree.getType() != ids::root)
    {
        close (false);
        throw std::invalid_argument ("Project : invalid parent tree");
    }

    node = KovraValueTree::createChild (ids::project, rootWithPrefix);
}

// Empties the project but keeps its id, so the destructor can still remove its jobs by that id.
// The folder is deleted only on request: create() asks for it because it made the folder, while
// load() does not, as the folder held the user's project before.
void Project::close (bool deleteFolder)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    stopTimer();
    // Detaching comes before the node is taken down, so that removal cannot call back into this
    // project.
    nodeListener.detach();

    KovraValueTree::removeFromParent (node);
    node = juce::ValueTree();
    handle.tree = juce::ValueTree();

    // An unset folder is skipped, so closing before a folder was assigned deletes nothing.
    if (deleteFolder && folder != juce::File())
        folder.deleteRecursively();

    // Cleared once the deletion is over, so a second close has no folder left to delete.
    folder = juce::File();
    originalTrack.reset();
    jobs.clear();
    separations.clear();
}

void Project::setName (const juce::String& newName)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // An unchanged name returns before the modified mark is set, so renaming to the same name does
    // not make the project look unsaved.
    if (newName == name)
        return;

    name = newName;
    node.setProperty (ids::projectName, name, nullptr);
    node.setProperty (ids::statusChanged, true, nullptr);
}

//==============================================================================
void Project::create (KovraValueTree rootWithPrefix, const juce::File& projectFolder,
                      const juce::File& source, int index, int automaticType)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    isNew = true;
    id = index;
    folder = projectFolder;
    // The handle keeps what the caller's root handle carries, and its tree is switched to the new
    // node below; the original track and the separations are then created under it.
    handle = rootWithPrefix;

    bind (rootWithPrefix);
    handle.tree = node;
    name = source.getFileNameWithoutExtension();

    // Whatever is already in the folder is erased, so the caller must pass a folder that this
    // project may own entirely.
    folder.deleteRecursively();

    try
    {
        copySourceIntoResources (source);
    }
    catch (const exception::FileSystem&)
    {
        close (true);
        throw;
    }
    catch (const exception::ProjectModelCreation&)
    {
        close (true);
        throw;
    }

    // Published only after the copy succeeded and before the track is added, so the node has its
    // id, name and empty lists when its child appears.
    publishNewProject();

    originalTrack = std::make_unique<OriginalTrack>();

    try
    {
        // The track opens the copy in the project's folder, not the file the user chose.
        originalTrack->create (handle, sourceFile);
    }
    catch (const exception::FileSystem& failure)
    {
        close (true);
        // The detailed cause goes to the log, and the caller gets a general message in the one
        // exception type used for failed creation.
        error_handler::ErrorHandler::getInstance().logException (failure);
        throw exception::ProjectModelCreation (
            text::MessageText ("Unable to create project due to file error"));
    }
    catch (const exception::AudioFileTooLong&)
    {
        close (true);
        throw exception::ProjectModelCreation (
            text::MessageText ("Audio sources longer than 30min are not supported"));
    }

    // -1 means no automatic separation. This step needs the original track, whose file is what the
    // engine is given. A refused request is shown but does not undo the new project.
    if (automaticType != -1)
    {
        try
        {
            requestSeparation (automaticType);
        }
        catch (const exception::ProjectModelSeparationRequest& failure)
        {
            showFailure (failure);
        }
    }
}

// Puts the source into the project under its own file name: "song.wav" becomes "song.wav" in the
// resources folder. It throws FileSystem for a source that is missing and ProjectModelCreation for
// a folder or copy that fails; create() cleans up after both.
void Project::copySourceIntoResources (const juce::File& source)
{
    const auto resources = ProjectFile::resourcesOf (folder);

    if (! resources.createDirectory())
        throw exception::ProjectModelCreation (text::MessageText (
            "Unable to create project because unable to create project's ressources directory"));

    if (source.getFullPathName().isEmpty() || ! source.existsAsFile())
        throw exception::FileSystem (text::MessageText ("Unable to load new source file into project"), 0);

    sourceFile = resources.getChildFile (source.getFileName());

    if (! source.copyFileTo (sourceFile))
        throw exception::ProjectModelCreation (text::MessageText (
            "Unable to create project because unable to copy source file to project's ressources directory"));
}

void Project::publishNewProject()
{
    node.setProperty (ids::projectId, id, nullptr);
    node.setProperty (ids::projectName, name, nullptr);
    node.setProperty (ids::selectedSeparation, noSelection, nullptr);
    KovraValueTree::setIntArray (node, ids::availableSeparation, {});
    KovraValueTree::setIntArray (node, ids::separationToCreate, {});
    KovraValueTree::setIntArray (node, ids::separationToCancel, {});
    KovraValueTree::setIntArray (node, ids::pendingSeparation, {});
    node.setProperty (ids::statusChanged, true, nullptr);
    // Attached last, so the empty lists written above do not arrive as requests.
    nodeListener.attach (node);
}

//==============================================================================
void Project::requestSeparation (int type)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // The check keeps the table lookup in range; a type without an entry is simply not counted.
    // The event is logged before the job is queued, so a request the engine refuses is counted
    // too.
    if (juce::isPositiveAndBelow (type, (int)analytics_events::extractBySeparationType.size()))
        analytics::logEvent (analytics_events::extractBySeparationType[(size_t)type], {},
                             analytics_events::extractEvent);

    int jobId = -1;

    try
    {
        jobId = SeparationJobs::get().queueSeparation (id, type, getOriginalFile().getFullPathName(),
                                                       resultFolderFor (type).getFullPathName());
    }
    catch (const exception::Engine& failure)
    {
        error_handler::ErrorHandler::getInstance().logException (failure);
        throw exception::ProjectModelSeparationRequest (
            text::MessageText ("Project aborting separation request due to engine error"));
    }

    jobs.emplace_back (type, jobId);

    auto pending = KovraValueTree::getIntArray (node, ids::pendingSeparation);
    pending.add (type);
    // This project is left out of the notification, as the change is its own; other listeners
    // still hear of it.
    KovraValueTree::setIntArrayExcludingListener (node, this, ids::pendingSeparation, pending);

    // Starting a timer that already runs only restarts its interval, so this is fine while other
    // jobs are being polled.
    startTimer (resultTimerMs);
}

juce::File Project::getOriginalFile() const
{
    // A project opened from its file has no copy made in this run: its source is the original track's.
    if (originalTrack == nullptr || originalTrack->file == nullptr)
        return {};

    return *originalTrack->file;
}

// Each type has its own folder named by its number, so type 2 goes to "2" in the resources folder.
// A second run of a type therefore shares the folder of the first.
juce::File Project::resultFolderFor (int type) const
{
    return ProjectFile::resourcesOf (folder).getChildFile (juce::String (type));
}

void Project::removePending (int type)
{
    KovraValueTree::setIntArrayExcludingListener (
        node, this, ids::pendingSeparation,
        withoutType (KovraValueTree::getIntArray (node, ids::pendingSeparation), type));
}

// The match is on type and job id together, so another job of the same type stays. A job that is
// no longer listed is ignored.
void Project::removeJob (const Job& job)
{
    const auto found = std::find (jobs.begin(), jobs.end(), job);

    if (found != jobs.end())
        jobs.erase (found);
}

void Project::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    // A tree listener also hears changes in child nodes, such as the original track's; only the
    // project node's own properties carry requests.
    if (changed != node)
        return;

    if (property == ids::separationToCreate)
        requestListed (property);
    else if (property == ids::separationToCancel)
        cancelListed();
}

// Starts a job for each listed type. A failure is shown and the loop goes on, so one refused type
// does not hold back the rest.
void Project::requestListed (const juce::Identifier& property)
{
    for (const auto type : KovraValueTree::getIntArray (node, property))
    {
        try
        {
            requestSeparation (type);
        }
        catch (const exception::ProjectModelSeparationRequest& failure)
        {
            showFailure (failure);
        }
    }

    // The request is emptied once handled, without notifying this project. An emptied list also
    // lets the same type be ordered again, since a tree sends no notification when a property is
    // set to an equal value.
    KovraValueTree::setIntArrayExcludingListener (node, this, property, {});
}

// Cancels the first job found for each listed type. The type stops being pending at once, even
// when it has no job, so the views need not wait for the engine.
void Project::cancelListed()
{
    for (const auto type : KovraValueTree::getIntArray (node, ids::separationToCancel))
    {
        const auto job =
            std::find_if (jobs.begin(), jobs.end(), [type] (const Job& j) { return j.first == type; });

        // The job stays listed until the timer sees it cancelled.
        if (job != jobs.end())
            SeparationJobs::get().cancelSeparation (job->second);

        removePending (type);
    }

    KovraValueTree::setIntArrayExcludingListener (node, this, ids::separationToCancel, {});
}

void Project::timerCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    const juce::MessageManagerLock messageLock;

    // The timer ends here, on the first tick that finds no jobs, and the next request starts it
    // again.
    if (jobs.empty())
    {
        stopTimer();
        return;
    }

    // Taking results tells the views, which may order more jobs: walk a copy.
    const auto snapshot = jobs;

    for (const auto& job : snapshot)
    {
        const auto state = SeparationJobs::get().getSeparationState (job.second);

        if (state == engine::JobState::finished)
        {
            // Removed before the results are taken, so a failure there cannot make the next tick
            // take the same job again.
            removeJob (job);
            onSeparationFinished (job.first, job.second);
        }
        else if (state == engine::JobState::failed || state == engine::JobState::cancelled)
        {
            // A failed job and a cancelled one end alike: nothing is shown here and earlier
            // results of the type stay. For a cancelled job the pending mark is usually gone
            // already, and removing it twice does no harm.
            removePending (job.first);
            removeJob (job);
        }

        // Telling the listeners may have closed the project. Its node is then invalid, and the
        // rest of the snapshot no longer concerns it.
        if (! node.isValid())
            return;
    }
}

// Takes the results under the project's lock, which saveAs() also holds while it copies and swaps
// the folder.
void Project::onSeparationFinished (int type, int jobId)
{
    const ScopedLockByTrying locked (lock);

    // A failure here must not leave the timer: nothing above it would catch it.
    try
    {
        takeResults (type, jobId);
    }
    catch (const std::exception& failure)
    {
        // The results may have failed to arrive before takeResults() cleared the mark, so it is
        // cleared here as well.
        removePending (type);
        onSeparationFailed (failure);
    }
}

// Turns a finished job into a separation of the project, then announces it through the node: first
// the available list, then the selection, then the creation itself. A listener to the last one
// thus finds the others up to date.
void Project::takeResults (int type, int jobId)
{
    const auto results = SeparationJobs::get().getSeparationResults (jobId);
    removePending (type);

    const auto separationHandle = KovraValueTree::withIndexPrefix (handle, type);
    const auto resultFolder = resultFolderFor (type);
    // Read before the assignment below, which destroys any earlier separation of this type and
    // would make the answer true in each case.
    const auto replacing = separations.count (type) != 0;

    try
    {
        if (results.empty())
            throw exception::SeparationModelCreation (
                text::MessageText ("Unable to create separation due to file error"), 0);

        separations[type] = std::make_unique<Separation>();
        separations[type]->create (separationHandle, resultFolder, results);
    }
    catch (const exception::SeparationModelCreation& failure)
    {
        // The half-made separation is released before its files are deleted.
        separations.erase (type);
        resultFolder.deleteRecursively();

        // The earlier results of the type shared the folder: they are gone too.
        if (replacing)
            forgetSeparation (type);

        onSeparationFailed (failure);
        return;
    }

    auto available = KovraValueTree::getIntArray (node, ids::availableSeparation);
    available.addIfNotAlreadyThere (type);
    KovraValueTree::setIntArray (node, ids::availableSeparation, available);

    // Only the first result changes what is shown: with nothing selected, the new type becomes the
    // selection and the original is deactivated. With "0" selected, a finished type 2 is merely
    // added to the available list.
    if (KovraValueTree::getString (node, ids::selectedSeparation) == noSelection)
    {
        node.setProperty (ids::selectedSeparation, juce::String (type), nullptr);
        originalTrack->deactivate();
    }

    // Commands may depend on there being a separation, so their enabled state is asked for again.
    SharedCommandManager()->commandStatusChanged();

    // New results of a type already shown are announced again: whoever plays the old stems
    // must load the new ones.
    const auto announced = node.getProperty (ids::separationCreated);
    // Going from 2 to 3 notifies by itself, but setting 2 over 2 is no change and sends nothing;
    // the message below covers that case.
    node.setProperty (ids::separationCreated, type, nullptr);

    if (announced == juce::var (type))
        node.sendPropertyChangeMessage (ids::separationCreated);

    node.setProperty (ids::statusChanged, true, nullptr);
}

// The available list is shortened first, because the new selection is picked from it. With [0, 2]
// available and 2 selected, forgetting 2 selects "0"; with only [2], the selection becomes "-1".
void Project::forgetSeparation (int type)
{
    KovraValueTree::setIntArray (
        node, ids::availableSeparation,
        withoutType (KovraValueTree::getIntArray (node, ids::availableSeparation), type));

    if (getSelectedSeparationType() == type)
        node.setProperty (ids::selectedSeparation,
                          selectionAmong (KovraValueTree::getIntArray (node, ids::availableSeparation)),
                          nullptr);
}

void Project::onSeparationFailed (const std::exception& failure)
{
    showFailure (failure);
}

//==============================================================================
void Project::getPlaybackSources (ProjectSources& sources) const
{
    JUCE_ASSERT_MESSAGE_THREAD;

    sources.project = handle;
    originalTrack->addToSources (sources);

    if (KovraValueTree::getString (node, ids::selectedSeparation) == noSelection)
        return;

    const auto selected = separations.find (getSelectedSeparationType());

    if (selected != separations.end())
        selected->second->addToSources (sources);
}

// One damaged separation makes the whole project count as not intact, even when it is not the
// selected one.
bool Project::isIntact() const
{
    if (originalTrack == nullptr || ! originalTrack->isIntact())
        return false;

    for (const auto& entry : separations)
        if (! entry.second->isIntact())
            return false;

    return true;
}

bool Project::isModified() const
{
    return KovraValueTree::getBool (node, ids::statusChanged);
}

int Project::getSelectedSeparationType() const
{
    return text::parseInt (KovraValueTree::getString (node, ids::selectedSeparation));
}

std::vector<int> Project::getSelectedStemTypes() const
{
    if (KovraValueTree::getString (node, ids::selectedSeparation) == noSelection)
        return {};

    const auto selected = separations.find (getSelectedSeparationType());
    return selected != separations.end() ? selected->second->getStemTypes() : std::vector<int>();
}

int Project::getBitsPerSample() const
{
    return originalTrack->getBitsPerSample();
}

juce::String Project::getFormatName() const
{
    return originalTrack->getFormatName();
}

juce::StringPairArray Project::getMetadata() const
{
    return originalTrack->getMetadata();
}

// Takes the node out of the tree and nothing more: unlike close(), it keeps the node, the
// separations, the jobs and the folder.
void Project::detach()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    KovraValueTree::removeFromParent (node);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> Project::createXml() const
{
    JUCE_ASSERT_MESSAGE_THREAD;

    auto document = std::make_unique<juce::XmlElement> (ids::projectFileRoot);
    document->setAttribute (ids::fileVersion, ProjectFile::fileVersion);
    document->setAttribute (ids::selectedAlgorithm,
                            KovraValueTree::getString (node, ids::selectedSeparation));
    document->setAttribute (ids::kovraVersion, ProjectFile::kovraVersion);

    originalTrack->writeXml (*document);

    for (const auto& entry : separations)
        entry.second->writeXml (*document, entry.first);

    return document;
}

// The new file is written before the other project files are deleted, so a failed write keeps
// those files and the modified mark.
void Project::save()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    const auto document = createXml();
    const auto target = ProjectFile::fileFor (folder, name);

    if (! ProjectFile::writeReplacing (*document, target))
        throw exception::ProjectModelSave ("Project Save failed : unable to write xml file to " +
                                           target.getFullPathName());

    ProjectFile::deleteOtherProjectFiles (folder, target);
    node.setProperty (ids::statusChanged, false, nullptr);
}

// Returns the full path of the new project file, or an empty string when the folder is the current
// one and a plain save was enough.
juce::String Project::saveAs (const juce::File& newFolder)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    if (newFolder == folder)
    {
        save();
        return {};
    }

    // Held until the method returns, so a thread waiting for this lock finds the project wholly in
    // its old folder or wholly in the new one.
    const ScopedLockByTrying locked (lock);
    const auto copyFailure =
        "Project Save As failed : unable to copy project to " + newFolder.getFullPathName();

    // Only an earlier project may be replaced: anything else in the folder is the user's.
    if (! ProjectFile::mayReplaceFolder (newFolder, folder) ||
        ! newFolder.getParentDirectory().createDirectory())
        throw exception::ProjectModelSave (copyFailure);

    // The copy is made beside the target and swapped in only once it is complete, so a
    // failure at any step leaves both the project and the target folder as they were.
    const auto staging = ProjectFile::freshWorkingName (newFolder, ".saving");

    if (! folder.copyDirectoryTo (staging))
    {
        staging.deleteRecursively();
        throw exception::ProjectModelSave (copyFailure);
    }

    // The copy brought the old project file along; it is removed here so that the folder ends with
    // just the one written below.
    ProjectFile::deleteOtherProjectFiles (staging, {});

    // The name follows the folder and loses its last extension: a folder "Song.v2" gives the name
    // "Song".
    const auto newName = newFolder.getFileNameWithoutExtension();
    const auto target = ProjectFile::fileFor (newFolder, newName);

    // Written into the staging copy, while the message and the returned path name the place it
    // will have after the swap.
    if (! ProjectFile::writeReplacing (*createXml(), ProjectFile::fileFor (staging, newName)))
    {
        staging.deleteRecursively();
        throw exception::ProjectModelSave ("Project Save As failed : unable to write xml file to " +
                                           target.getFullPathName());
    }

    // An earlier project at the target is set aside under a hidden sibling name, such as
    // ".Song.replaced" for "Song". Being in the same parent folder, it can be moved back by a
    // rename.
    const auto replaced =
        newFolder.getSiblingFile ("." + newFolder.getFileName() + ".replaced").getNonexistentSibling (false);
    // Remembered now, because after the move below the target no longer exists and the failure
    // path could not tell whether there is something to restore.
    const auto hadEarlierProject = newFolder.exists();

    if (hadEarlierProject && ! newFolder.moveFileTo (replaced))
    {
        staging.deleteRecursively();
        throw exception::ProjectModelSave (copyFailure);
    }

    if (! staging.moveFileTo (newFolder))
    {
        if (hadEarlierProject)
            replaced.moveFileTo (newFolder);

        staging.deleteRecursively();
        throw exception::ProjectModelSave (copyFailure);
    }

    // The earlier project is given up only now that the new one is in place. Without one, the path
    // does not exist and nothing is deleted.
    replaced.deleteRecursively();

    // A changed name sets the modified mark, so the mark must be cleared after this call, as the
    // end of the method does.
    setName (newName);
    folder = newFolder;
    isNew = false;

    // Jobs still running were queued with paths in the old folder. takeResults() will look under
    // the new one, so each job is redirected, after the folder has been switched.
    for (const auto& job : jobs)
        SeparationJobs::get().setResultDirectory (job.second, resultFolderFor (job.first).getFullPathName());

    node.setProperty (ids::statusChanged, false, nullptr);
    return target.getFullPathName();
}

//==============================================================================
void Project::failLoading (const text::MessageText& message)
{
    // The folder is kept, because it belongs to a project the user already had. Control never
    // returns to the caller.
    close (false);
    throw exception::ProjectModelCreation (message);
}

// Checks the file, binds the node, then reads the original track and finally the separations. Most
// failures go through failLoading(), which empties the project; a damaged separation alone does
// not stop the load.
void Project::load (KovraValueTree rootWithPrefix, const juce::File& projectFile, int index)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    isNew = false;
    id = index;

    // Checked before the node exists, and reported as a file error rather than a creation error,
    // so a caller can tell the two apart.
    if (projectFile.getFullPathName().isEmpty() || ! projectFile.existsAsFile())
    {
        close (false);
        throw exception::FileSystem (text::MessageText ("No such file : %1", {projectFile.getFullPathName()}),
                                     0);
    }

    if (! ProjectFile::hasRepresentablePath (projectFile))
        failLoading (ProjectFile::unrepresentablePath());

    folder = projectFile.getParentDirectory();
    handle = rootWithPrefix;
    bind (rootWithPrefix);
    handle.tree = node;

    node.setProperty (ids::projectId, id, nullptr);
    name = nameFor (projectFile);
    node.setProperty (ids::projectName, name, nullptr);
    // The project counts as modified while it loads; loadSeparations() clears the mark at its end.
    node.setProperty (ids::statusChanged, true, nullptr);

    const auto document = ProjectFile::read (projectFile);

    if (document == nullptr)
        failLoading (text::MessageText ("Unable to open save file"));

    // This affects only the wording of the notice about default values, not how the file is read.
    const auto older = ProjectFile::isOlderVersion (document->getStringAttribute (ids::kovraVersion));
    auto usedDefault = false;
    originalTrack = std::make_unique<OriginalTrack>();

    try
    {
        usedDefault = originalTrack->loadFromXml (handle, document->getChildByName (ids::sourceElement),
                                                  ProjectFile::resourcesOf (folder));
    }
    catch (const exception::FileSystem&)
    {
        failLoading (text::MessageText ("Cannot load project, could not find original source"));
    }
    catch (const exception::XmlError&)
    {
        failLoading (text::MessageText ("Corrupted save file"));
    }
    catch (const exception::AudioFileTooLong&)
    {
        failLoading (text::MessageText (
            "Cannot load project, audio sources longer than 30min are no longer supported"));
    }

    loadSeparations (*document, usedDefault, older);
}

juce::String Project::nameFor (const juce::File& projectFile)
{
    // The name ends at the last point even when nothing comes before it.
    const auto fileName = projectFile.getFileName().upToLastOccurrenceOf (".", false, false);

    if (fileName.isNotEmpty())
        return fileName;

    // A file named only ".kov4r" takes its folder's name, as a project saved there would.
    return projectFile.getParentDirectory().getFileNameWithoutExtension();
}

// Loads each separation on its own: one that fails is dropped and logged, and the others go on. A
// type that appears again after it was loaded ends the whole load instead. The node's lists are
// published only at the end, with the types that succeeded.
void Project::loadSeparations (const juce::XmlElement& document, bool usedDefault, bool older)
{
    juce::Array<int> loaded;
    std::unique_ptr<exception::SeparationModelCreation> separationFailure;

    for (auto* algorithm : document.getChildWithTagNameIterator (ids::algorithmElement.toString()))
    {
        const auto type = ProjectFile::getIntAttribute (*algorithm, ids::type, 0);

        // Two separations of one type cannot both be shown: the file is not one we wrote.
        if (loaded.contains (type))
            failLoading (text::MessageText ("Corrupted save file"));

        try
        {
            // A type the engine does not know would name no stems downstream.
            if (! isKnownSeparationType (type))
                throw exception::SeparationModelCreation (
                    text::MessageText ("Unable to create separation due to xml error"), 1);

            separations[type] = std::make_unique<Separation>();
            // The load stands to the left of the "or" so that it runs each time; the other way
            // round, one earlier default would skip the loading of later separations.
            usedDefault = separations[type]->loadFromXml (KovraValueTree::withIndexPrefix (handle, type),
                                                          resultFolderFor (type), algorithm) ||
                          usedDefault;
            loaded.add (type);
        }
        catch (const exception::SeparationModelCreation& failure)
        {
            separations.erase (type);
            error_handler::ErrorHandler::getInstance().logException (failure);
            // The exception is copied because it must outlive the handler. A later failure
            // replaces it, so the user gets one notice, with the last cause.
            separationFailure = std::make_unique<exception::SeparationModelCreation> (failure);
        }
    }

    showLoadNotices (separationFailure.get(), usedDefault, older);

    node.setProperty (ids::selectedSeparation, selectionAfterLoad (document, loaded), nullptr);
    KovraValueTree::setIntArray (node, ids::availableSeparation, loaded);
    KovraValueTree::setIntArray (node, ids::separationToCreate, {});
    KovraValueTree::setIntArray (node, ids::separationToCancel, {});
    KovraValueTree::setIntArray (node, ids::pendingSeparation, {});
    node.setProperty (ids::statusChanged, false, nullptr);
    // Attached after the lists are reset, so loading does not set off requests of its own.
    nodeListener.attach (node);
}

// Shows at most one notice. A failed separation comes first and mentions defaults as an extra;
// defaults alone get their own text, worded by the file's age. An older file that needed no
// defaults shows nothing.
void Project::showLoadNotices (const std::exception* separationFailure, bool usedDefault, bool older)
{
    auto& errors = error_handler::ErrorHandler::getInstance();

    if (separationFailure != nullptr)
    {
        errors.showError (*separationFailure,
                          juce::translate ("Corrupted save : could not load one or more separations"),
                          usedDefault ? juce::translate ("One or more parameters has been set back to their "
                                                         "default values")
                                      : juce::String());
    }
    else if (usedDefault)
    {
        errors.showError (exception::XmlError (juce::String()),
                          older
                              ? juce::translate ("This project seems to come from an older version of "
                                                 "Kovra-Stems, therefore some parameters has been set to "
                                                 "their default values")
                              : juce::translate ("Corrupted save : one or more parameters has been set back "
                                                 "to their default values"),
                          {});
    }
}

juce::String Project::selectionAfterLoad (const juce::XmlElement& document, const juce::Array<int>& loaded)
{
    // Readers build node types from the selection's text: only the plain decimal of a loaded
    // type, or "-1", may reach the tree. A missing value reads as type 0.
    const auto stored = text::parseInt (document.getStringAttribute (ids::selectedAlgorithm));

    // With types 0 and 2 loaded, a stored "2" is kept, while "7" falls back to the first one, "0".
    // A stored "-1" is not a loaded type either, so it also gives "0"; "-1" results only when
    // nothing was loaded.
    if (loaded.contains (stored))
        return juce::String (stored);

    return selectionAmong (loaded);
}

// The first entry is the one added earliest, not the lowest number: [2, 0] gives "2".
juce::String Project::selectionAmong (const juce::Array<int>& available)
{
    return available.isEmpty() ? juce::String (noSelection) : juce::String (available.getFirst());
}

} // namespace model
