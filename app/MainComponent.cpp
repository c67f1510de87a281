/*
 * Joins the document model, the audio device, the sign-in and the views into one component. The
 * model is built first, because the device's callbacks, the root tree and the views all draw on
 * it. Menu commands arrive in perform(), which opens a dialog or changes the scrolling mode, while
 * audio blocks are pulled by the player through this component from the model. The destructor
 * takes the links apart while the members still exist, so that neither the device nor the
 * separation engine calls into a model that is going away.
 */
#include "app/MainComponent.h"

#include "app/analytics/AnalyticsUserProperties.h"
#include "app/analytics/UsageAnalytics.h"
#include "foundation/analytics/Analytics.h"
#include "foundation/analytics/CommandEvents.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/errors/ErrorHandler.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/settings/SettingsKeys.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/tree/Identifiers.h"
#include "service/engine/SeparationEngine.h"
#include "ui/Palette.h"

#include <juce_analytics/juce_analytics.h>

namespace
{
constexpr int defaultWidth = 1100;
constexpr int defaultHeight = 706;
constexpr float separatorThickness = 2.0f;

/** The separation menu ends this far above the top of its button. */
constexpr int separationMenuGap = 15;
constexpr int audioDeviceDialogWidth = 400;
constexpr int audioDeviceDialogHeight = 500;
// These are the names JUCE's device manager uses in its saved state. The shared attribute stands
// for one device used for both input and output, so either attribute is enough to name an output.
const char* const deviceSetupTag = "DEVICESETUP";
const char* const outputDeviceAttribute = "audioOutputDeviceName";
const char* const sharedDeviceAttribute = "audioDeviceName";

/** Which scrolling mode each scrolling command chooses. */
struct ScrollingCommand
{
    CommandIDs command;
    UI::TrackMixerView::ScrollingMode mode;
};

// The command list, the ticks and perform() all read this table, so a new row reaches the three of
// them together.
constexpr std::array<ScrollingCommand, 3> scrollingCommands{{
    {CommandIDs::noScrolling, UI::TrackMixerView::noScrolling},
    {CommandIDs::pageScrolling, UI::TrackMixerView::pageScrolling},
    {CommandIDs::followPlayheadScrolling, UI::TrackMixerView::followScrolling},
}};

// The result points into the constant table, so it stays valid. It is null for a command that
// chooses no scrolling mode.
const ScrollingCommand* findScrollingCommand (juce::CommandID id)
{
    const auto found = std::find_if (scrollingCommands.begin(), scrollingCommands.end(),
                                     [id] (const auto& entry) { return entry.command == id; });
    return found != scrollingCommands.end() ? &*found : nullptr;
}

/** A set-up without an output device records that there was none, not a choice of the user's. */
bool namesOutputDevice (const juce::XmlElement& setup)
{
    return setup.hasTagName (deviceSetupTag) &&
           (setup.getStringAttribute (outputDeviceAttribute).isNotEmpty() ||
            setup.getStringAttribute (sharedDeviceAttribute).isNotEmpty());
}

// The caller passes in its own holder so that the shared settings stay alive while the returned
// reference is in use. The assertion works in debug builds only, so the settings file must exist.
juce::PropertiesFile& userSettings (settings::SharedSettings& holder)
{
    auto* file = holder->getUserSettings();
    jassert (file != nullptr);
    return *file;
}

} // namespace

// The base class is built before the model, so it starts on an invalid tree; attachTo() gives it
// the real root as soon as the model can supply one.
MainComponent::MainComponent (const DocumentModelFactory& makeModel)
    : UI::KovraValueTreeListener (KovraValueTree (juce::ValueTree())), model (makeModel())
{
    JUCE_ASSERT_MESSAGE_THREAD

    {
        settings::SharedSettings settings;
        auto& file = userSettings (settings);
        setSize (file.getIntValue (settings_keys::windowWidth, defaultWidth),
                 file.getIntValue (settings_keys::windowHeight, defaultHeight));
    }

    // From here on the device may ask for audio on its own thread, so the model has to exist by
    // now. The views are not needed for that.
    openAudioDevice();
    attachTo (model->getRootHandle());

    signIn = std::make_unique<auth::Auth0Logger>();
    signIn->addListener (this);

    // The engine hears every sign-in and sign-out.
    signIn->getAuth().addChangeListener (&engine::SeparationEngine::getInstance());

    createViews();

    // The setSize() call above came before the views existed, at a point where layOutColumn() does
    // nothing. The first real layout therefore has to be asked for here.
    ready = true;
    resized();

    helper = std::make_unique<UI::Helper>();
    // Joins the command chain only after createViews(), because perform() uses the central frame
    // without a null test.
    registerTarget (*this);
    setUpAnalytics();
}

MainComponent::~MainComponent()
{
    JUCE_ASSERT_MESSAGE_THREAD

    unregisterTarget();

    {
        settings::SharedSettings settings;
        auto& file = userSettings (settings);
        // Read back by the next construction, which uses the default size when nothing was stored.
        file.setValue (settings_keys::windowWidth, getWidth());
        file.setValue (settings_keys::windowHeight, getHeight());
    }

    setLookAndFeel (nullptr);

    // The window shows the panel without owning it, so the window is deleted first and the panel
    // after it.
    if (auto* window = audioDeviceWindow.getComponent())
    {
        window->exitModalState (0);
        delete window;
    }

    // Let go of the panel while the device is still open: its last apply
    // must not reopen a device that is being shut down.
    audioDevicePanel.reset();

    // Taking the source away makes the player call releaseResources() on this component, which
    // forwards to the model, so this must happen while the model is alive. Afterwards no block is
    // requested from here, even before the device is closed.
    audioPlayer.setSource (nullptr);
    deviceManager.removeAudioCallback (&audioPlayer);
    deviceManager.closeAudioDevice();

    // Before the model and its projects go: no job may still write into them.
    auto& engine = engine::SeparationEngine::getInstance();
    engine.stop();
    // The engine is shared and outlives this component, so it must not stay registered with a
    // sign-in object that is about to be destroyed.
    signIn->getAuth().removeChangeListener (&engine);

    signIn->removeListener (this);
}

void MainComponent::openAudioDevice()
{
    settings::SharedSettings settings;
    const auto saved = juce::parseXML (userSettings (settings).getValue (settings_keys::audioDevice));
    // A null state tells the device manager to look for the default device. It is also the result
    // when nothing was saved or when the saved text is not valid XML.
    const auto* state = saved != nullptr && namesOutputDevice (*saved) ? saved.get() : nullptr;

    // A saved device that cannot be opened falls back to the default one, and so does a set-up that
    // names none; with no sound card at all there is simply no current device, which Play reports. The
    // framework's setAudioChannels() would count that as a programming error, so the device manager is
    // opened here and the player attached as it would do.
    deviceManager.initialise (0, 2, state, true);
    deviceManager.addAudioCallback (&audioPlayer);
    // If a device is open, the line above has already told the player its sample rate and block
    // size. Setting the source now runs prepareToPlay() before the first block is pulled.
    audioPlayer.setSource (this);
}

void MainComponent::createViews()
{
    for (auto& line : lines)
        line = std::make_unique<UI::LineSeparation> (separatorThickness);

    const auto root = model->getRootHandle();
    transportBar = std::make_unique<UI::HeadControlView> (root);
    // The model may measure no levels, in which case the bar is given null.
    transportBar->setMeterSource (model->getLevelMeterSource());
    centralFrame = std::make_unique<UI::CentralFrameView> (root);
    separationMenu = std::make_shared<UI::SeparationMenuView> (root);
    separationPanel = std::make_unique<UI::SeparationView> (root, separationMenu);
    projectTabs = std::make_unique<UI::BottomControlView> (root);

    for (auto* view : std::initializer_list<juce::Component*>{
             lines[0].get(), lines[1].get(), lines[2].get(), transportBar.get(), centralFrame.get(),
             separationMenu.get(), separationPanel.get(), projectTabs.get()})
        addAndMakeVisible (*view);

    // Shown by the separation panel's button, over everything else.
    separationMenu->setVisible (false);
    // Keeps the menu in front of its siblings, whichever of them is brought forward later.
    separationMenu->setAlwaysOnTop (true);
    // Attached after the menu was hidden above, so that first change is not reported. Later ones
    // reach componentVisibilityChanged().
    separationMenuListener.attach (*separationMenu);

    // Listed from top to bottom. These are plain pointers for layOutColumn(); the smart pointers
    // keep the ownership.
    column = {transportBar.get(),    lines[0].get(), centralFrame.get(), lines[1].get(),
              separationPanel.get(), lines[2].get(), projectTabs.get()};
}

void MainComponent::placeSeparationMenu()
{
    // A resize can arrive before createViews() has run, and then there is nothing to place.
    if (separationPanel == nullptr || separationMenu == nullptr)
        return;

    // The button's position is relative to the panel, so the panel's own position is added. The
    // right edges line up, and the menu opens upwards: with the panel at y 600 and the button at
    // 10 inside it, the menu's bottom edge lies at 600 + 10 - 15 = 595.
    const auto panel = separationPanel->getBounds();
    separationMenu->setBounds (
        panel.getX() + separationPanel->getMenuButtonRight() - UI::SeparationMenuView::width,
        panel.getY() + separationPanel->getMenuButtonY() - UI::SeparationMenuView::height - separationMenuGap,
        UI::SeparationMenuView::width, UI::SeparationMenuView::height);
}

void MainComponent::componentVisibilityChanged (juce::Component& component)
{
    // A web view is a native window that can be drawn over JUCE components regardless of their
    // order, so being always on top is not enough for the menu. The central frame is told when the
    // menu opens and again when it closes.
    if (&component == separationMenu.get() && centralFrame != nullptr)
        centralFrame->setWebViewCovered (component.isVisible());
}

void MainComponent::attachTo (KovraValueTree handle)
{
    JUCE_ASSERT_MESSAGE_THREAD

    valueTree = handle;
    // The listener has to follow the same node as the handle stored just above, or the changes
    // reported would belong to another tree.
    rootListener.attach (handle.tree);
}

void MainComponent::openProject (const juce::File& projectFile)
{
    JUCE_ASSERT_MESSAGE_THREAD

    model->openProject (projectFile);
}

void MainComponent::handleSignInCallback (const juce::String& redirectAddress)
{
    JUCE_ASSERT_MESSAGE_THREAD

    signIn->handleCallbackUrl (redirectAddress);
}

bool MainComponent::hasUnsavedProjects() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    return model->hasUnsavedProjects();
}

// Also answers false while the constructor has not yet made the sign-in object.
bool MainComponent::isLoggedIn() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    return signIn != nullptr && signIn->isLoggedIn();
}

bool MainComponent::currentProjectHasSeparation() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    return model->currentProjectHasSeparation();
}

void MainComponent::removeMissingRecentFiles()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& recent = model->getRecentFiles();

    // Runs backwards because a removal moves the later entries down by one. With four entries,
    // removing index 2 puts the former index 3 in its place, and that one has already been
    // checked.
    for (auto i = recent.getNumFiles(); --i >= 0;)
        if (! recent.getFile (i).exists())
            recent.removeFile (recent.getFile (i));
}

int MainComponent::addRecentFilesToMenu (juce::PopupMenu& menu)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto& recent = model->getRecentFiles();
    auto added = 0;

    for (int i = 0; i < recent.getNumFiles(); ++i)
    {
        const auto file = recent.getFile (i);

        if (file.exists())
        {
            // The item id keeps the index in the full list, gaps included. If the second of three
            // files is missing, the ids are firstRecentFileItemId and firstRecentFileItemId + 2,
            // so the id still leads to the right entry for openRecentFile().
            menu.addItem (firstRecentFileItemId + i, file.getFileName());
            ++added;
        }
    }

    // Counts the items shown, which may be fewer than the range of ids in use.
    return added;
}

void MainComponent::openRecentFile (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    try
    {
        const auto& recent = model->getRecentFiles();

        // Valid indices run from 0 to one less than the number of files. Any other value throws
        // straight into the handler below, so nothing is opened; exceptions of other types still
        // reach the caller.
        if (! juce::isPositiveAndBelow (index, recent.getNumFiles()))
            throw exception::RecentFileError ("recent file index " + juce::String (index) +
                                              " doesn't exists");

        model->openProject (recent.getFile (index));
    }
    catch (const exception::RecentFileError&)
    {
        // The menu lists only the entries it read a moment ago; a stale index is not worth a message.
    }
}

void MainComponent::showExportDialog()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto sources = centralFrame->getExportSources();

    // Made on first use and then kept. That is why the sources, rate and bit depth are passed to
    // each show() and not to the constructor.
    if (exportDialog == nullptr)
        exportDialog = std::make_unique<UI::DialogWindowExport>();

    exportDialog->show (model->getExportController(), sources, model->getCurrentSampleRate(),
                        model->getCurrentBitsPerSample(), sources.projectName);
}

void MainComponent::showAudioDeviceDialog()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (audioDeviceWindow != nullptr)
        return;

    audioDevicePanel =
        std::make_unique<UI::AudioDeviceDialog> (deviceManager, 0, 0, 2, 2, false, false, true, false);
    audioDevicePanel->setSize (audioDeviceDialogWidth, audioDeviceDialogHeight);

    juce::DialogWindow::LaunchOptions options;
    // The panel stays owned by this component, so audioDeviceDialogClosed() can decide when it is
    // destroyed.
    options.content.setNonOwned (audioDevicePanel.get());
    options.dialogTitle = TRANS ("Select Audio Device");
    options.dialogBackgroundColour = juce::Colour (UI::palette::background);
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = false;
    options.useNativeTitleBar = true;
    options.resizable = false;

    // Returns at once, while the dialog is still open. The work that follows its closing is
    // therefore done in the modal callback, which holds a safe pointer because this component may
    // be deleted before the callback runs.
    audioDeviceWindow = options.launchAsync();

    if (auto* window = audioDeviceWindow.getComponent())
        juce::ModalComponentManager::getInstance()->attachCallback (
            window, juce::ModalCallbackFunction::create (
                        [safeThis = juce::Component::SafePointer<MainComponent> (this)] (int result)
                        { audioDeviceDialogClosed (result, safeThis.getComponent()); }));
}

void MainComponent::audioDeviceDialogClosed (int, MainComponent* component)
{
    if (component == nullptr)
    {
        error_handler::ErrorHandler::getInstance().showError (
            exception::AudioManagerDialogError ("The audio device window closed after its owner was deleted"),
            TRANS ("ERROR audio manager"), TRANS ("If this problem continues, please contact support"));
        return;
    }

    // The panel makes its last apply when it is destroyed, so it has to go before the state is
    // stored and the device name is reported. Otherwise both could miss the user's final choice.
    component->audioDevicePanel.reset();
    component->storeAudioDeviceState();
    component->updateAudioDeviceUserProperty();
}

void MainComponent::storeAudioDeviceState()
{
    // JUCE gives null here as long as no device set-up has been chosen explicitly.
    const auto state = deviceManager.createStateXml();

    // Kept as it was: stored, an absent device would keep every later start silent.
    if (state == nullptr || ! namesOutputDevice (*state))
        return;

    settings::SharedSettings settings;
    auto& file = userSettings (settings);
    file.setValue (settings_keys::audioDevice, state->toString());

    // Stored at once: the choice must survive a program that is killed right after.
    file.saveIfNeeded();
}

void MainComponent::setScrollingMode (UI::TrackMixerView::ScrollingMode mode)
{
    settings::SharedSettings settings;
    // Stored as a number, which getCommandInfo() compares with the modes in the table to place the
    // tick.
    userSettings (settings).setValue (settings_keys::zoomScrolling, (int)mode);

    // The central frame hands the mode on to the track area it shows.
    centralFrame->setScrollingMode (mode);
}

// Called before the command is carried out, so an export request counts even if the user then
// cancels the dialog. The scrolling commands pass through without an event.
void MainComponent::logCommandEvent (const InvocationInfo& info)
{
    if (info.commandID == CommandIDs::exportAudio)
        analytics::logCommandEvent (analytics_events::askExport, info.invocationMethod);
    else if (info.commandID == CommandIDs::selectAudioDevice)
        analytics::logEvent (analytics_events::menuSelectAudioDevice);
}

void MainComponent::setUpAnalytics()
{
    // The user id and these properties are set before a destination is added, so they are in place
    // by the time events can be delivered.
    setAnalyticsUserId();
    setSystemUserProperties();
    setApplicationUserProperties();
    setScreenUserProperty();

    // A language change builds this component again: the destination stays the one made at start.
    addAnalyticsDestinationOnce();
    updateAudioDeviceUserProperty();

    // Nothing is sent until the main window has finished its own set-up.
    juce::Analytics::getInstance()->setSuspended (true);
}

void MainComponent::updateAudioDeviceUserProperty()
{
    // Lower case makes names that differ only in their capitals count as one device. The value is
    // empty when there is no output device.
    AnalyticsUserProperties::setProperty (AnalyticsUserProperties::audioDeviceKey,
                                          deviceManager.getAudioDeviceSetup().outputDeviceName.toLowerCase());
}

void MainComponent::logInSucceeded (const juce::String& title, const juce::String& message,
                                    const juce::String& detail)
{
    // Without a message displayer the success passes silently.
    if (auto* displayer = UI::MessageDisplayer::getInstance())
        displayer->showMessage (-1, title, message, detail, nullptr, TRANS ("OK"), false, TRANS ("Cancel"));
}

void MainComponent::logInFailed (const exception::LogInFail& failure, const juce::String& message)
{
    error_handler::ErrorHandler::getInstance().showError (failure, message, {});
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void MainComponent::resized()
{
    layOutColumn();
    // Has to follow the column layout, since the menu is placed from the bounds the separation
    // panel has just received.
    placeSeparationMenu();
}

void MainComponent::layOutColumn()
{
    if (! ready)
        return;

    struct Place
    {
        juce::Component* component;
        float grow;
        float height; // 0: from the flex rules
        float minHeight;
        float maxHeight;
    };

    const auto none = juce::FlexItem::notAssigned;
    // The three lines and the tabs have fixed heights, 3 x 2 + 30 = 36. At the default height of
    // 706 this leaves 670 for the other three views. The bar and the panel grow slowly and stop at
    // 60 and 120, so the central frame gets at least 670 - 60 - 120 = 490 and takes up most of
    // what a taller window adds.
    const std::array<Place, 7> places{{{column.transportBar, 0.075f, 0.0f, 30.0f, 60.0f},
                                       {column.firstLine, 0.0f, 2.0f, 0.0f, none},
                                       {column.centralFrame, 1.0f, 0.0f, 0.0f, none},
                                       {column.secondLine, 0.0f, 2.0f, 0.0f, none},
                                       {column.separationPanel, 0.075f, 0.0f, 60.0f, 120.0f},
                                       {column.thirdLine, 0.0f, 2.0f, 0.0f, none},
                                       {column.projectTabs, 0.0f, 30.0f, 0.0f, none}}};

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;

    for (const auto& place : places)
    {
        // A view that is not built yet still keeps its place, so the others sit where they belong.
        auto item = (place.component != nullptr ? juce::FlexItem (*place.component) : juce::FlexItem())
                        .withFlex (place.grow, 1.0f, 0.0f)
                        .withWidth ((float)getWidth())
                        .withMinHeight (place.minHeight)
                        .withMaxHeight (place.maxHeight);

        // Only the fixed rows set a height; for the others it stays unassigned, so that growth and
        // limits decide.
        if (place.height > 0.0f)
            item = item.withHeight (place.height);

        box.items.add (item);
    }

    // Sets the bounds of the components directly. An item without a component only takes up its
    // space.
    box.performLayout (getLocalBounds());
}

void MainComponent::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    model->prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void MainComponent::releaseResources()
{
    model->releaseResources();
}

void MainComponent::getNextAudioBlock (const juce::AudioSourceChannelInfo& block)
{
    // Runs on the audio device's thread, unlike the message-thread methods around it, so nothing
    // slow or blocking belongs here.
    model->getNextAudioBlock (block);
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (CommandIDs::exportAudio, CommandIDs::selectAudioDevice);

    for (const auto& entry : scrollingCommands)
        commands.add (entry.command);
}

void MainComponent::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    command_manager::fillCommandInfo (id, info);

    if (id == CommandIDs::exportAudio)
    {
        // Asked of the model each time, so the command becomes available once the shown project
        // has a finished separation.
        info.setActive (currentProjectHasSeparation());
    }
    else if (const auto* scrolling = findScrollingCommand (id))
    {
        settings::SharedSettings settings;
        // Until the user has chosen a mode, the default puts the tick on the no-scrolling command.
        const auto chosen = userSettings (settings).getIntValue (settings_keys::zoomScrolling,
                                                                 UI::TrackMixerView::noScrolling);
        info.setTicked (chosen == scrolling->mode);
    }
}

bool MainComponent::perform (const InvocationInfo& info)
{
    JUCE_ASSERT_MESSAGE_THREAD

    logCommandEvent (info);

    if (info.commandID == CommandIDs::exportAudio)
    {
        showExportDialog();
        return true;
    }

    if (info.commandID == CommandIDs::selectAudioDevice)
    {
        showAudioDeviceDialog();
        return true;
    }

    if (const auto* scrolling = findScrollingCommand (info.commandID))
    {
        setScrollingMode (scrolling->mode);
        return true;
    }

    // Each command listed by getAllCommands() has returned true before this point. A command added
    // to that list needs a branch above as well, or it ends here undone.
    return false;
}
