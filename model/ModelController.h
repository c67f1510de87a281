#pragma once

#include "audio/TransportPlayer.h"
#include "foundation/commands/CommandManagerTarget.h"
#include "foundation/dialogs/FileChoosers.h"
#include "foundation/tree/KovraValueTree.h"
#include "foundation/tree/ScopedListener.h"
#include "model/KovraAudioFormatManager.h"
#include "model/Project.h"

// For the recent-files list alone, which the shell turns into a menu.
#include <juce_gui_extra/juce_gui_extra.h>
#include <map>
#include <memory>

namespace model
{

/** The document model's owner: the runtime model tree, the open projects, the
    transport player and the recent-files list.

    It carries out the requests the views write into the root ("path_to_open",
    "crt_project", "projects_to_close") and, for the project shown, reloads the
    playback sources when "selected_separation" changes. It is the command
    target of the File commands and of the automatic separation options, and it
    forwards the audio device's callbacks to the transport player.

    Everything runs on the message thread except the audio callbacks; the
    export job looks up the current project (getProject()) on its own thread
    holding the message-manager lock.
*/
class ModelController : public juce::AudioSource,
                        public KovraValueTree::Listener,
                        public command_manager::CommandManagerTarget
{
public:
    /** The most recent project files kept. */
    static constexpr int maxRecentFiles = 10;

    ModelController();
    ~ModelController() override;

    /** Makes one project per audio file, in order; failures are shown and the others go on. */
    void openFiles (const juce::StringArray& paths);

    /** Opens a project file as a new project; any failure is shown and logged, leaves no project
        behind and keeps the project shown before. */
    void openProject (const juce::String& path);

    /** Lets the user pick audio files to import; returns at once. */
    void importWithChooser();

    /** Lets the user pick a project file to open; returns at once. */
    void openProjectWithChooser();

    /** Saves the current project in place, or under a new folder when it has none yet. */
    void saveProject();

    /** Lets the user pick a new folder for the current project; returns at once. */
    void saveProjectAs();

    /** Saves the current project under the folder the user picked and remembers it. */
    void saveCurrentProjectAs (const juce::File& newFolder);

    /** Shows a project (-1: the home page) and loads it into the transport player. */
    void selectProject (int index, bool writeRoot);

    /** Closes the projects of "projects_to_close", asking first when any has unsaved changes. */
    void closeProjectsWithPrompt();

    /** Closes the listed projects when doClose; always clears the request. */
    void closeProjects (bool doClose);

    /** Drops a project that failed its integrity check and tells the user. */
    void removeCorruptedProject (int index);

    /** The indices of the open projects, in the order they were opened (the order of the tabs). */
    juce::Array<int> getProjectIndices() const;

    void addToRecentFiles (const juce::File& file);
    void clearRecentFiles();
    const juce::RecentlyOpenedFilesList& getRecentFiles() const noexcept { return recentFiles; }

    /** The shell drops entries whose file is gone; what it drops is stored with the next change. */
    juce::RecentlyOpenedFilesList& getRecentFiles() noexcept { return recentFiles; }

    static bool isAutoSeparate();
    static void setAutoSeparate (bool shouldSeparate);
    static int getAutoAlgorithm();
    static void setAutoAlgorithm (int separationType);

    KovraValueTree getRootHandle() const { return rootHandle; }
    bool hasUnsavedProjects() const;
    bool currentProjectHasSeparation() const;
    bool canSaveInPlace() const;
    int getCurrentBitsPerSample() const;
    double getCurrentSampleRate() const;

    int getCurrentProjectIndex() const noexcept { return currentProject; }

    /** The open project under an index, or nullptr. */
    Project* getProject (int index) const;

    TransportPlayer& getTransportPlayer() noexcept { return transportPlayer; }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

    void propertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override;

private:
    void launchChooser (const UI::FileChoosers::Request& request, UI::FileChoosers::Answer answer);
    void writeProjects();
    void loadCurrentSources (bool restore);
    void reloadReplacedSources();
    void storeRecentFiles() const;
    void restoreRecentFiles();
    std::shared_ptr<Project> takeProject (int index);

    juce::ValueTree rootTree{"root"};
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> rootListener{*this};
    KovraValueTree rootHandle{rootTree};
    juce::ValueTree currentProjectNode;
    KovraValueTree currentProjectHandle{juce::ValueTree()};
    TransportPlayer transportPlayer;
    int currentProject = -1;
    std::map<int, std::shared_ptr<Project>> projectTable;
    int nextProjectIndex = 0;
    juce::SharedResourcePointer<KovraAudioFormatManager> formatManager;
    juce::RecentlyOpenedFilesList recentFiles;
    std::unique_ptr<UI::FileChoosers::Shown> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModelController)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelController)
};

} // namespace model
