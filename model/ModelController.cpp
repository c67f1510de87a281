/*
 * Keeps the open projects in a table by index and answers the requests that views write into the
 * root of the model tree. A request arrives in propertyChanged(), which opens, selects or closes
 * projects; menu commands reach the same work through perform(), often by way of a chooser. What
 * changes is written back to the root with this listener excluded, so the controller does not
 * answer itself. The transport player reads from the current project, so a project taken out of
 * the table is held by its shared pointer until the player has unloaded it. Apart from the audio
 * callbacks, the work belongs to the message thread.
 */
#include "model/ModelController.h"

#include "foundation/analytics/Analytics.h"
#include "foundation/analytics/CommandEvents.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/errors/ErrorHandler.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/session/Session.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/text/ParseInt.h"
#include "foundation/tree/Identifiers.h"
#include "model/ProjectFile.h"
#include "model/SeparationJobs.h"

#include <iterator>

namespace model
{

namespace
{
using SharedCommandManager = juce::SharedResourcePointer<juce::ApplicationCommandManager>;

/** The automatic separation commands, in separation type order. */
constexpr CommandIDs autoExtractCommands[] = {CommandIDs::autoExtract4Stems, CommandIDs::autoExtractAcapella,
                                              CommandIDs::autoExtractBacking, CommandIDs::autoExtractDrums,
                                              CommandIDs::autoExtractBass};

// What getAllCommands() offers. perform() needs a branch for each entry; the last five are found
// through autoExtractCommands instead of the switch.
constexpr CommandIDs ownCommands[] = {
    CommandIDs::openProject,       CommandIDs::clearRecentFiles,    CommandIDs::importAudioFile,
    CommandIDs::saveProject,       CommandIDs::saveProjectAs,       CommandIDs::enableAutomaticExtraction,
    CommandIDs::autoExtract4Stems, CommandIDs::autoExtractAcapella, CommandIDs::autoExtractBacking,
    CommandIDs::autoExtractDrums,  CommandIDs::autoExtractBass};

// Works on the caller's holder instead of making its own, so the settings are still held while the
// caller uses the pointer. The result can be null, and both callers test it.
juce::PropertiesFile* userSettings (settings::SharedSettings& holder)
{
    return holder->getUserSettings();
}

// The fallback serves both a missing settings file and a missing key. A key stored with an empty
// value gives the empty string, not the fallback.
juce::String readSetting (const juce::Identifier& key, const juce::String& whenMissing = {})
{
    settings::SharedSettings holder;
    auto* file = userSettings (holder);
    return file != nullptr ? file->getValue (key.toString(), whenMissing) : whenMissing;
}

// Without a settings file the value is dropped silently. Unless saveNow is set, writing to disk is
// left to the properties file's own timing.
void writeSetting (const juce::Identifier& key, const juce::var& value, bool saveNow = false)
{
    settings::SharedSettings holder;

    if (auto* file = userSettings (holder))
    {
        file->setValue (key.toString(), value);

        if (saveNow)
            file->saveIfNeeded();
    }
}

/** Paths come from drops, choosers and the command line; a relative one counts from the working folder. */
juce::File fileFromPath (const juce::String& path)
{
    // getChildFile() keeps an absolute path as it is, so only a relative one is resolved. An empty
    // path is caught first because it would otherwise name the working folder itself.
    return path.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

void showFailure (const std::exception& failure)
{
    error_handler::ErrorHandler::getInstance().showFailure (failure);
}

void showSaveFailure (const exception::ProjectModelSave& failure)
{
    error_handler::ErrorHandler::getInstance().showError (
        failure,
        juce::translate ("Unable to save project, make sure you have the proper access rights and try again"),
        {});
}
} // namespace

ModelController::ModelController()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    recentFiles.setMaxNumberOfItems (maxRecentFiles);

    transportPlayer.bind (rootHandle);

    // -1 means that no project is selected, here and in selectProject().
    rootTree.setProperty (ids::crtProject, -1, nullptr);
    rootTree.setProperty (ids::pathToOpen, juce::StringArray(), nullptr);
    KovraValueTree::setIntArray (rootTree, ids::projects, {});
    KovraValueTree::setIntArray (rootTree, ids::projectsToClose, {});

    SeparationJobs::get().bind (rootHandle);

    // Attached once the defaults above are in the root, so that they are not heard as requests.
    rootListener.attach (rootTree);
    CommandManagerTarget::registerTarget (*this);

    restoreRecentFiles();
}

ModelController::~ModelController()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // Commands and tree changes are cut off before anything is taken down, so neither can start
    // new work on a controller that is going.
    unregisterTarget();
    rootListener.detach();
    // Turns the weak references in the chooser and message box callbacks to null, so an answer
    // that still arrives returns without touching the controller.
    masterReference.clear();
    chooser.reset();

    // Unload first: the player must not go on reading a project's readers while it goes.
    transportPlayer.unloadSources();
    projectTable.clear();
}

//==============================================================================
void ModelController::openFiles (const juce::StringArray& paths)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // Read once, so that all files of one call get the same separation type; -1 asks for no
    // automatic separation.
    const auto automaticType = isAutoSeparate() ? getAutoAlgorithm() : -1;
    auto lastMade = -1;

    for (const auto& path : paths)
    {
        // An index is used up even when its file fails. If the next index is 3 and the second of
        // three paths fails, projects 3 and 5 stay open, 5 is selected and the next file gets 6.
        const auto index = nextProjectIndex++;
        auto project = std::make_shared<Project>();
        // Entered before create() runs, so getProject() already finds the index while the project
        // is being made. Both handlers below must therefore take the entry out again.
        projectTable[index] = project;

        try
        {
            // Asked for here: a run without a folder of its own says so at each import.
            project->create (KovraValueTree::withIndexPrefix (rootHandle, index),
                             getSessionFolder().getChildFile (juce::String (index)), fileFromPath (path),
                             index, automaticType);
            lastMade = index;
        }
        catch (const exception::ProjectModelCreation& failure)
        {
            projectTable.erase (index);
            showFailure (failure);
        }
        catch (const exception::FileSystem& failure)
        {
            // A path that names no file (moved away after it was dropped) is refused like any other.
            projectTable.erase (index);
            showFailure (failure);
        }
    }

    // The list goes out before the selection, so a view that hears of the new current project
    // finds its index already listed.
    writeProjects();
    // A value tree reports only a value that differs from the old one. Were the paths left in
    // place, asking for the same file again would be no change and would go unheard.
    rootTree.setPropertyExcludingListener (this, ids::pathToOpen, juce::StringArray(), nullptr);
    selectProject (lastMade, true);
}

void ModelController::openProject (const juce::String& path)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    const auto index = nextProjectIndex++;
    // Remembered because the selection inside the try block may already have moved on when the
    // failure comes.
    const auto previous = currentProject;
    auto project = std::make_shared<Project>();
    projectTable[index] = project;

    // Opening may fail anywhere up to the playback sources; whatever it is, it is shown and
    // logged, and the projects already open stay as they were.
    try
    {
        // Loading and selecting share one try block, since the playback sources are only gathered
        // by the selection.
        project->load (KovraValueTree::withIndexPrefix (rootHandle, index), fileFromPath (path), index);
        writeProjects();
        selectProject (index, true);
    }
    catch (const std::exception& failure)
    {
        // Held until the selection below has unloaded its sources.
        const auto failed = takeProject (index);
        writeProjects();
        // If the failure came before the switch, the previous project is still current and this
        // returns at once. If it came after, the failed project's sources are unloaded and the
        // previous project is loaded again.
        selectProject (previous, true);
        showFailure (failure);
        return;
    }

    addToRecentFiles (fileFromPath (path));
}

void ModelController::launchChooser (const UI::FileChoosers::Request& request,
                                     UI::FileChoosers::Answer answer)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // One chooser at a time: the one still open closes before the next one shows.
    chooser.reset();
    // Kept in a member because the chooser must outlive this call; the work goes on in the answer
    // callback.
    chooser = UI::FileChoosers::get().launch (request, std::move (answer));
}

void ModelController::importWithChooser()
{
    // The home folder is only the start until a first import has stored a folder.
    const juce::File start (
        readSetting (settings_keys::lastImportFilePath,
                     juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName()));

    launchChooser (
        {UI::FileChoosers::Mode::openFiles, juce::translate ("Import audio file"), start,
         formatManager->getFilterString()},
        [weakThis = juce::WeakReference<ModelController> (this)] (const juce::Array<juce::File>& chosen)
        {
            // Nothing is done when the controller has gone meanwhile or when no file was chosen;
            // in the second case the stored folder stays as it was.
            if (weakThis == nullptr || chosen.isEmpty())
                return;

            writeSetting (settings_keys::lastImportFilePath,
                          chosen.getFirst().getParentDirectory().getFullPathName());

            juce::StringArray paths;

            for (const auto& file : chosen)
                paths.add (file.getFullPathName());

            weakThis->openFiles (paths);
        });
}

void ModelController::openProjectWithChooser()
{
    launchChooser (
        {UI::FileChoosers::Mode::openFile, juce::translate ("Select kov4r project file"),
         juce::File (readSetting (settings_keys::lastOpenProjectPath)), ProjectFile::wildcard},
        [weakThis = juce::WeakReference<ModelController> (this)] (const juce::Array<juce::File>& chosen)
        {
            if (weakThis == nullptr || chosen.isEmpty())
                return;

            // The file itself is stored, not its folder as for an import, and before opening, so
            // it is the next starting point even if the project fails to load.
            writeSetting (settings_keys::lastOpenProjectPath, chosen.getFirst().getFullPathName());
            weakThis->openProject (chosen.getFirst().getFullPathName());
        });
}

//==============================================================================
void ModelController::saveProject()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // A project that is still new has to be given a folder first. With no project selected this
    // branch is taken too, and saveProjectAs() then returns without a chooser.
    if (! canSaveInPlace())
    {
        saveProjectAs();
        return;
    }

    try
    {
        // at() finds its entry here, because canSaveInPlace() has just looked up the same index.
        projectTable.at (currentProject)->save();
    }
    catch (const exception::ProjectModelSave& failure)
    {
        showSaveFailure (failure);
    }
}

void ModelController::saveProjectAs()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    auto* project = getProject (currentProject);

    if (project == nullptr)
        return;

    const juce::File base (
        readSetting (settings_keys::lastSaveAsPath,
                     juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName()));

    launchChooser (
        {UI::FileChoosers::Mode::saveFile, juce::translate ("Select save file"),
         ProjectFile::proposeSaveAsFolder (base, project->getName()), juce::String()},
        [weakThis = juce::WeakReference<ModelController> (this)] (const juce::Array<juce::File>& chosen)
        {
            if (weakThis != nullptr && ! chosen.isEmpty())
                weakThis->saveCurrentProjectAs (chosen.getFirst());
        });
}

void ModelController::saveCurrentProjectAs (const juce::File& newFolder)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // Looked up again when the answer arrives, not captured when the chooser opened: the project
    // may have been closed in between, and then nothing is written.
    auto* project = getProject (currentProject);

    if (project == nullptr)
        return;

    // The parent is stored because saveProjectAs() uses this setting as the base for the next
    // proposed folder; newFolder itself would nest the next project inside this one.
    writeSetting (settings_keys::lastSaveAsPath, newFolder.getParentDirectory().getFullPathName());

    try
    {
        const auto written = project->saveAs (newFolder);

        // An empty result adds nothing to the recent files.
        if (written.isNotEmpty())
            addToRecentFiles (juce::File (written));
    }
    catch (const exception::ProjectModelSave& failure)
    {
        showSaveFailure (failure);
    }
}

//==============================================================================
void ModelController::selectProject (int index, bool writeRoot)
{
    // The steps run in a fixed order: refuse, check, unload, switch, load, then tell the root.
    // writeRoot is false when the request came from the root, which then holds the index already.
    JUCE_ASSERT_MESSAGE_THREAD;

    auto* project = getProject (index);

    // The views only ask for open projects; anything else is not a selection.
    if (index == currentProject || (index != -1 && project == nullptr))
        return;

    // Checked before anything is unloaded: refusing a project leaves the shown one playing.
    if (project != nullptr && ! project->isIntact())
    {
        removeCorruptedProject (index);
        return;
    }

    // Must come before the switch and before the callers let go of a project they took out of the
    // table, since the player is still reading that project's sources.
    transportPlayer.unloadSources();

    if (index != -1)
    {
        currentProjectHandle = KovraValueTree::withIndexPrefix (rootHandle, index);
        currentProjectNode = KovraValueTree::getChild (currentProjectHandle, ids::project);
        // Set before loadCurrentSources(), which finds the project through this member.
        currentProject = index;
        loadCurrentSources (false);
    }
    else
    {
        // With the node invalid, propertyChanged() ignores project changes until another project
        // is selected.
        currentProjectNode = juce::ValueTree();
        currentProjectHandle = KovraValueTree (juce::ValueTree());
        currentProject = -1;
    }

    if (writeRoot)
        rootTree.setPropertyExcludingListener (this, ids::crtProject, index, nullptr);

    // The save commands are active only while a project is selected, so their state has to be
    // asked for again.
    SharedCommandManager()->commandStatusChanged();
}

// Needs a current project in the table; with -1, at() would throw. restore is false for a newly
// selected project and true when the selected one changes what it plays.
void ModelController::loadCurrentSources (bool restore)
{
    ProjectSources sources;
    projectTable.at (currentProject)->getPlaybackSources (sources);
    transportPlayer.loadSources (sources, restore);
}

// Reached before selectProject() unloads anything, so the shown project plays on. With project 2
// shown and 5 requested through the root, 5 leaves the table and the list, and crtProject goes
// from 5 back to 2. When openProject() made the selection, the root was not yet written and
// crtProject stays as it is.
void ModelController::removeCorruptedProject (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // Held until no view asks for it any more: its node leaves the tree with it.
    const auto removed = takeProject (index);

    auto listed = KovraValueTree::getIntArray (rootTree, ids::projects);
    listed.removeAllInstancesOf (index);
    KovraValueTree::setIntArrayExcludingListener (rootTree, this, ids::projects, listed);

    // The request that named the project is still in the root, and the views that have not heard it
    // yet would read it: it goes back to the project still shown (the tabs may have moved on to
    // another one meanwhile, which is then the one shown).
    if (KovraValueTree::getInt (rootTree, ids::crtProject) != currentProject)
        rootTree.setPropertyExcludingListener (this, ids::crtProject, currentProject, nullptr);

    error_handler::ErrorHandler::getInstance().showError (
        exception::ProjectModelSelection ("Failed integrity check for project"),
        juce::translate ("The selected project seems corrupted and cannot be loaded"), {});
}

//==============================================================================
void ModelController::closeProjectsWithPrompt()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // Entries without an open project, such as -1 or an index already closed, drop out here, so
    // the lookups below can be dereferenced without a test.
    juce::Array<int> listed;

    for (const auto index : KovraValueTree::getIntArray (rootTree, ids::projectsToClose))
        if (getProject (index) != nullptr)
            listed.add (index);

    auto anyModified = false;

    for (const auto index : listed)
        anyModified = anyModified || getProject (index)->isModified();

    // An empty list ends here as well: closeProjects() then closes nothing but still clears the
    // request.
    if (! anyModified)
    {
        closeProjects (true);
        return;
    }

    // Stays empty for a single project, whose message needs no names. Two projects A and B give
    // "A; B; ".
    juce::String names;

    if (listed.size() > 1)
        for (const auto index : listed)
            names << getProject (index)->getName() << "; ";

    const auto message =
        listed.size() == 1
            ? juce::translate (
                  "The project has not been saved, it will be lost. Are you sure you want to close it?")
            : juce::translate (
                  "The following projects are not saved and will be lost. Are you sure you want to "
                  "close them?");

    // Only the result 1 closes. The list is not captured: closeProjects() reads it from the root
    // again, so the request has to stay there until the answer comes.
    UI::MessageDisplayer::getInstance()->showMessage (
        -1, juce::translate ("Warning"), message, names,
        [weakThis = juce::WeakReference<ModelController> (this)] (int result)
        {
            if (weakThis != nullptr)
                weakThis->closeProjects (result == 1);
        },
        "OK", true, juce::translate ("Cancel"));
}

// Called with false when the prompt is declined: the projects stay, but the request is still
// cleared.
void ModelController::closeProjects (bool doClose)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    if (doClose)
    {
        for (const auto index : KovraValueTree::getIntArray (rootTree, ids::projectsToClose))
        {
            if (index == -1)
                continue;

            // Held until the selection below has unloaded its sources.
            const auto project = takeProject (index);

            // An index listed twice gives null the second time and is passed over. No neighbour is
            // picked when the current project closes; the selection becomes -1.
            if (project != nullptr && index == currentProject)
                selectProject (-1, true);
        }
    }

    // Emptied after a refusal too. Otherwise asking again to close the same projects would leave
    // the property unchanged, and no listener would hear it.
    KovraValueTree::setIntArrayExcludingListener (rootTree, this, ids::projectsToClose, {});
    writeProjects();
    SharedCommandManager()->commandStatusChanged();
}

// Takes the entry out of the table but passes its ownership on. A caller that drops the result at
// once may destroy the project while the player still reads it, so keep it in a variable past the
// unloading.
std::shared_ptr<Project> ModelController::takeProject (int index)
{
    const auto found = projectTable.find (index);

    if (found == projectTable.end())
        return {};

    auto project = found->second;
    projectTable.erase (found);
    return project;
}

juce::Array<int> ModelController::getProjectIndices() const
{
    juce::Array<int> indices;

    for (const auto& entry : projectTable)
        indices.add (entry.first);

    return indices;
}

// Rebuilds the whole list from the table, so one call is enough after several additions or
// removals.
void ModelController::writeProjects()
{
    KovraValueTree::setIntArrayExcludingListener (rootTree, this, ids::projects, getProjectIndices());
}

// The check also admits a thread that holds the message manager lock. The plain pointer does not
// keep the project alive: use it at once and do not store it.
Project* ModelController::getProject (int index) const
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    const auto found = projectTable.find (index);
    return found != projectTable.end() ? found->second.get() : nullptr;
}

//==============================================================================
void ModelController::addToRecentFiles (const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    recentFiles.addFile (file);
    storeRecentFiles();
}

void ModelController::clearRecentFiles()
{
    JUCE_ASSERT_MESSAGE_THREAD;

    recentFiles.clear();
    storeRecentFiles();
}

void ModelController::storeRecentFiles() const
{
    // One path per line, most recent first, which is the order restoreRecentFiles() counts on.
    juce::StringArray paths;

    for (int i = 0; i < recentFiles.getNumFiles(); ++i)
        paths.add (recentFiles.getFile (i).getFullPathName());

    writeSetting (settings_keys::recentFiles, paths.joinIntoString ("\n"));
}

void ModelController::restoreRecentFiles()
{
    auto lines = juce::StringArray::fromLines (readSetting (settings_keys::recentFiles));
    lines.removeEmptyStrings();

    // Added oldest first, so the most recent ends up in front.
    for (int i = juce::jmin (lines.size(), maxRecentFiles) - 1; i >= 0; --i)
        recentFiles.addFile (juce::File (lines[i]));
}

bool ModelController::isAutoSeparate()
{
    // setAutoSeparate() stores a bool, which the settings keep as the text "1" or "0"; hence the
    // integer test. A missing key counts as off.
    return readSetting (settings_keys::autoSeparate, "0").getIntValue() != 0;
}

void ModelController::setAutoSeparate (bool shouldSeparate)
{
    writeSetting (settings_keys::autoSeparate, shouldSeparate, true);
}

int ModelController::getAutoAlgorithm()
{
    // The number is a position in autoExtractCommands: 0, the default, is autoExtract4Stems and 3
    // is autoExtractDrums.
    return text::parseInt (readSetting (settings_keys::autoAlgorithm, "0"));
}

void ModelController::setAutoAlgorithm (int separationType)
{
    writeSetting (settings_keys::autoAlgorithm, separationType, true);
}

//==============================================================================
bool ModelController::hasUnsavedProjects() const
{
    // A project stands in the table before create() or load() has finished, so its node is tested
    // before it is asked for changes.
    for (const auto& entry : projectTable)
        if (entry.second->getNode().isValid() && entry.second->isModified())
            return true;

    return false;
}

bool ModelController::currentProjectHasSeparation() const
{
    const auto* project = getProject (currentProject);
    return project != nullptr && project->hasSeparations();
}

bool ModelController::canSaveInPlace() const
{
    const auto* project = getProject (currentProject);
    return project != nullptr && ! project->isNewProject();
}

int ModelController::getCurrentBitsPerSample() const
{
    const auto* project = getProject (currentProject);
    // 0 means that no project is selected.
    return project != nullptr ? project->getBitsPerSample() : 0;
}

double ModelController::getCurrentSampleRate() const
{
    // Comes from the player, not from the project as the bit depth does.
    return transportPlayer.getSampleRate();
}

//==============================================================================
void ModelController::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    transportPlayer.prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void ModelController::releaseResources()
{
    transportPlayer.releaseResources();
}

// Runs on the audio thread, so it goes straight to the player: the project table and the tree
// belong to the message thread and must not be touched here.
void ModelController::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    transportPlayer.getNextAudioBlock (bufferToFill);
}

//==============================================================================
void ModelController::propertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // A value tree also reports changes in the nodes below it, so this hears more than the root.
    // Root properties are requests; of the rest, only changes on the current project's own node
    // count.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED;

    if (changed == rootTree)
    {
        if (property == ids::pathToOpen)
        {
            // A copy, because openFiles() empties the property before it returns.
            const auto paths = KovraValueTree::getStringArray (rootTree, ids::pathToOpen);

            if (! paths.isEmpty())
                openFiles (paths);

            rootTree.setPropertyExcludingListener (this, ids::pathToOpen, juce::StringArray(), nullptr);
        }
        else if (property == ids::crtProject)
        {
            const auto requested = KovraValueTree::getInt (rootTree, ids::crtProject);

            // Asking for the project already shown does nothing. Otherwise the root holds the
            // index already, so selectProject() is told not to write it.
            if (requested != currentProject)
                selectProject (requested, false);
        }
        else if (property == ids::projectsToClose)
        {
            // An empty list is a cleared request, not a new one.
            if (! KovraValueTree::getIntArray (rootTree, ids::projectsToClose).isEmpty())
                closeProjectsWithPrompt();
        }

        return;
    }

    // Trees compare by the node they share, not by content, so another project with equal
    // properties is not mistaken for the current one.
    if (! currentProjectNode.isValid() || changed != currentProjectNode)
        return;

    // Another selected separation always reloads; a newly created one reloads only if it changes
    // the sources being played.
    if (property == ids::selectedSeparation)
        loadCurrentSources (true);
    else if (property == ids::separationCreated)
        reloadReplacedSources();
}

void ModelController::reloadReplacedSources()
{
    // New results of the separation being played replace its stems: play the new ones.
    ProjectSources sources;
    projectTable.at (currentProject)->getPlaybackSources (sources);

    // If the mixer was loaded from these same sources, the new separation does not affect what is
    // played, and playback is left alone.
    if (! transportPlayer.getMixer()->isLoadedFrom (sources))
        transportPlayer.loadSources (sources, true);
}

//==============================================================================
void ModelController::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto id : ownCommands)
        commands.add (id);
}

void ModelController::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    // Filled in first; the active and ticked states below are then set on the same result.
    command_manager::fillCommandInfo (commandID, result);

    // Saving is offered for a new project too, since saveProject() turns into saveProjectAs() for
    // it.
    if (commandID == CommandIDs::saveProject || commandID == CommandIDs::saveProjectAs)
        result.setActive (currentProject != -1);
    else if (commandID == CommandIDs::enableAutomaticExtraction)
        result.setTicked (isAutoSeparate());

    // The stored type ticks its command even while automatic extraction is off: a stored 2 ticks
    // autoExtractBacking.
    for (int type = 0; type < (int)std::size (autoExtractCommands); ++type)
        if (commandID == autoExtractCommands[type])
            result.setTicked (getAutoAlgorithm() == type);
}

bool ModelController::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    JUCE_ASSERT_MESSAGE_THREAD;

    const auto method = info.invocationMethod;

    switch (info.commandID)
    {
        // The chooser commands return once the chooser is launched, so the event records the
        // request, not whether a file was opened.
        case CommandIDs::openProject:
            openProjectWithChooser();
            analytics::logCommandEvent (analytics_events::askOpen, method);
            return true;

        case CommandIDs::clearRecentFiles:
            clearRecentFiles();
            analytics::logEvent (analytics_events::menuRecentProjectsClear);
            return true;

        case CommandIDs::importAudioFile:
            importWithChooser();
            analytics::logCommandEvent (analytics_events::askImport, method);
            return true;

        case CommandIDs::saveProject:
            saveProject();
            analytics::logCommandEvent (analytics_events::save, method);
            return true;

        case CommandIDs::saveProjectAs:
            saveProjectAs();
            analytics::logCommandEvent (analytics_events::saveAs, method);
            return true;

        case CommandIDs::enableAutomaticExtraction:
            setAutoSeparate (! isAutoSeparate());
            return true;

        default:
            break;
    }

    // The position in the array is the separation type that gets stored, so reordering
    // autoExtractCommands would change what an already stored number means.
    for (int type = 0; type < (int)std::size (autoExtractCommands); ++type)
    {
        if (info.commandID == autoExtractCommands[type])
        {
            setAutoAlgorithm (type);
            return true;
        }
    }

    return false;
}

} // namespace model
