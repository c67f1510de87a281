#pragma once

#include "app/DocumentModel.h"
#include "app/Helper.h"
#include "foundation/commands/CommandManagerTarget.h"
#include "foundation/tree/KovraValueTreeListener.h"
#include "foundation/tree/ScopedListener.h"
#include "model/ModelController.h"
#include "service/auth/Auth0Logger.h"
#include "ui/AudioDeviceDialog.h"
#include "ui/DialogWindowExport.h"
#include "views/BottomControlView.h"
#include "views/CentralFrameView.h"
#include "views/HeadControlView.h"
#include "views/LineSeparation.h"
#include "views/SeparationMenuView.h"
#include "views/SeparationView.h"

#include <juce_audio_utils/juce_audio_utils.h>

/** The content of the main window: the document model, the audio device, the
    sign-in and the project views in one column.

    It owns the application's one audio device manager and plays the document
    model through it; it carries out Export, Select Audio Device... and the
    three scrolling modes. The application and the main window reach the model,
    the recent files and the sign-in only through it. A language change deletes
    it and builds a new one.
*/
class MainComponent final : public juce::AudioAppComponent,
                            public UI::KovraValueTreeListener,
                            public command_manager::CommandManagerTarget,
                            private auth::Auth0Logger::Listener,
                            private juce::ComponentListener
{
public:
    /** Builds the document model first, then the device, the sign-in and the views. */
    explicit MainComponent (const DocumentModelFactory& makeModel = makeDocumentModel);

    /** Saves the window size, closes the device dialog and the device, stops the separations. */
    ~MainComponent() override;

    void openProject (const juce::File& projectFile);
    void handleSignInCallback (const juce::String& redirectAddress);
    bool hasUnsavedProjects() const;
    bool isLoggedIn() const;
    bool currentProjectHasSeparation() const;

    /** The ids of the recent files' menu items, one for each file the model keeps. */
    static constexpr int firstRecentFileItemId = 100;
    static constexpr int lastRecentFileItemId =
        firstRecentFileItemId + model::ModelController::maxRecentFiles - 1;

    /** Drops the recent files that no longer exist, the last one first. */
    void removeMissingRecentFiles();

    /** One item per existing recent file, id 100 + its index in the list; gives how many were added. */
    int addRecentFilesToMenu (juce::PopupMenu& menu);

    /** Opens the recent file at that index; an index outside the list does nothing. */
    void openRecentFile (int index);

    void showExportDialog();

    /** Opens the audio device as at start: the one saved under "audio_device", else the default one. */
    void openAudioDevice();

    /** Opens the audio device window unless it is already open. */
    void showAudioDeviceDialog();

    /** The device window closed: stores the device set-up at once, unless it has no output device.
        Reports an error when the component it belonged to is gone. */
    static void audioDeviceDialogClosed (int modalResult, MainComponent* component);

    void logCommandEvent (const InvocationInfo& info);

    /** Sets the analytics user id and properties and, once per process, the collector's destination;
        leaves analytics suspended until the main window resumes it. */
    void setUpAnalytics();

    /** "cd2": the output device's name in lower case. */
    void updateAudioDeviceUserProperty();

    /** Follows the document model's root node. */
    void attachTo (KovraValueTree handle) override;

    DocumentModel& getDocumentModel() noexcept { return *model; }
    auth::Auth0Logger* getSignIn() const noexcept { return signIn.get(); }
    juce::DialogWindow* getAudioDeviceWindow() const noexcept { return audioDeviceWindow.getComponent(); }
    UI::AudioDeviceDialog* getAudioDevicePanel() const noexcept { return audioDevicePanel.get(); }
    UI::DialogWindowExport* getExportDialog() const noexcept { return exportDialog.get(); }
    UI::HeadControlView* getTransportBar() const noexcept { return transportBar.get(); }
    UI::CentralFrameView* getCentralFrame() const noexcept { return centralFrame.get(); }
    UI::SeparationView* getSeparationPanel() const noexcept { return separationPanel.get(); }
    UI::SeparationMenuView* getSeparationMenu() const noexcept { return separationMenu.get(); }
    UI::BottomControlView* getProjectTabs() const noexcept { return projectTabs.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& block) override;

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;

private:
    /** The places of the views in the column, top to bottom; a place stays empty until its view exists. */
    struct ViewColumn
    {
        juce::Component* transportBar = nullptr;
        juce::Component* firstLine = nullptr;
        juce::Component* centralFrame = nullptr;
        juce::Component* secondLine = nullptr;
        juce::Component* separationPanel = nullptr;
        juce::Component* thirdLine = nullptr;
        juce::Component* projectTabs = nullptr;
    };

    void createViews();
    void storeAudioDeviceState();
    void setScrollingMode (UI::TrackMixerView::ScrollingMode mode);
    void layOutColumn();
    void placeSeparationMenu();

    /** The separation menu showed or hid: the home page's native view must not cover it. */
    void componentVisibilityChanged (juce::Component& component) override;

    void logInSucceeded (const juce::String& title, const juce::String& message,
                         const juce::String& detail) override;
    void logInFailed (const exception::LogInFail& failure, const juce::String& message) override;

    juce::AudioSourcePlayer audioPlayer;
    std::unique_ptr<DocumentModel> model;
    std::array<std::unique_ptr<UI::LineSeparation>, 3> lines;
    std::unique_ptr<UI::HeadControlView> transportBar;
    std::unique_ptr<UI::CentralFrameView> centralFrame;
    std::unique_ptr<UI::SeparationView> separationPanel;
    std::shared_ptr<UI::SeparationMenuView> separationMenu;
    ScopedListener<juce::Component, juce::ComponentListener> separationMenuListener{*this};
    std::unique_ptr<UI::BottomControlView> projectTabs;
    ViewColumn column;
    bool ready = false;
    std::unique_ptr<UI::DialogWindowExport> exportDialog;
    std::unique_ptr<UI::Helper> helper;
    std::unique_ptr<auth::Auth0Logger> signIn;
    std::unique_ptr<UI::AudioDeviceDialog> audioDevicePanel;
    juce::Component::SafePointer<juce::DialogWindow> audioDeviceWindow;

    // Last, so that it goes first: no callback reaches a half-destroyed component.
    ScopedListener<juce::ValueTree, juce::ValueTree::Listener> rootListener{*this};

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
