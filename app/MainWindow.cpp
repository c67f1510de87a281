/*
 * Frames the main component with a translated menu bar and forwards project and sign-in calls to
 * it. Menus are built on request from the command manager and the content's current state; command
 * items run through the manager, while recent files and languages are plain item ids that
 * menuItemSelected decodes. A chosen language goes through a restart question to changeLanguage,
 * which deletes the content and builds it again with the same model factory. Start-up and teardown
 * depend on order: language, menu bar, then content, and the content goes first at the end.
 */
#include "app/MainWindow.h"

#include "app/analytics/AnalyticsUserProperties.h"
#include "app/analytics/UsageAnalytics.h"
#include "foundation/analytics/Analytics.h"
#include "foundation/commands/CommandIDs.h"
#include "foundation/dialogs/MessageDisplayer.h"
#include "foundation/errors/ErrorHandler.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/fonts/ApplicationFonts.h"
#include "service/ServerSelector.h"
#include "ui/Palette.h"
#include "ui/languages/LanguageTable.h"
#include "views/HomePageSelector.h"

namespace
{
constexpr int minimumWidth = 975;
// Leaves out the window frame, whose height applyResizeLimits adds.
constexpr int minimumHeight = 570;
// Must match the place of "File" in getMenuBarNames.
constexpr int fileMenuIndex = 0;
const char* const windowTitle = "KOVRA ZADER";
} // namespace

MainWindow::MainWindow (const juce::String& name, DocumentModelFactory modelFactory)
    : juce::DocumentWindow (
          name,
          juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
          juce::DocumentWindow::allButtons),
      makeModel (std::move (modelFactory))
{
    JUCE_ASSERT_MESSAGE_THREAD

    error_handler::ErrorHandler::getInstance().setParentComponent (this);
    setUsingNativeTitleBar (true);

    setApplicationCommandManagerToWatch (&commandManager.get());
    // The key mappings turn key presses that reach this window into commands; the destructor
    // removes them again.
    addKeyListener (commandManager->getKeyMappings());

    // The saved language is in force before any view makes its texts.
    languageManager = std::make_unique<LanguageManager>();
    pendingLanguageId = languageManager->getCurrentLanguageId();
    languageManager->applyLanguage (pendingLanguageId);

    // The bar comes before the content, so that the window grows to hold both
    // and the content keeps the size it was saved with.
    setMenuBar (this);

    if (auto* bar = getMenuBarComponent())
    {
        // The bar does not own this look-and-feel member, so the destructor deletes the bar with
        // setMenuBar (nullptr) before the members go.
        bar->setLookAndFeel (&menuLookAndFeel);
        bar->setColour (juce::TextButton::buttonColourId, juce::Colour (UI::palette::panel));
    }

    buildContent();

    setResizable (true, true);
    // The size at this point is the one the content brought with it, so this only moves the window
    // to the centre.
    centreWithSize (getWidth(), getHeight());
    applyResizeLimits();
    setName (windowTitle);

    enableAnalytics();
    updateLanguageUserProperty();
    analytics::logEvent (analytics_events::start, {}, analytics_events::sessionEvent);

    // Shown last, once the content, the position and the limits are in place.
    setVisible (true);
}

MainWindow::~MainWindow()
{
    JUCE_ASSERT_MESSAGE_THREAD

    analytics::logEvent (analytics_events::stop, {}, analytics_events::sessionEvent);

    // The content goes while the menu bar is still there, so the size it saves
    // is the size it was shown at.
    clearContentComponent();
    // The window does not own the content: clearContentComponent only detaches it, and this
    // deletes it. Detaching first leaves the window no pointer to a deleted component.
    mainComponent.reset();
    setMenuBar (nullptr);

    // The command manager may go with this window: nothing may still watch it then.
    setApplicationCommandManagerToWatch (nullptr);
    removeKeyListener (commandManager->getKeyMappings());
}

void MainWindow::buildContent()
{
    // The factory is kept as a member and not used up here, because a language change builds the
    // content a second time.
    mainComponent = std::make_unique<MainComponent> (makeModel);
    // With true, the window takes its size from the content.
    setContentNonOwned (mainComponent.get(), true);
}

void MainWindow::applyResizeLimits()
{
    // Stays zero when there is no native window yet or its frame size is not known.
    juce::BorderSize<int> frame;

    if (auto* peer = getPeer())
        if (const auto size = peer->getFrameSizeIfPresent())
            frame = *size;

    // Without a primary display the maximum equals the minimum.
    auto maximum = juce::Rectangle<int> (minimumWidth, minimumHeight + frame.getTopAndBottom());

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        maximum = display->userArea;

    // The maximum never falls below the minimum. With a frame of 30 above and 8 below, the least
    // height is 570 + 38 = 608; a user area of 900 x 500 then gives a maximum of 975 x 608, and
    // one of 1920 x 1040 is used as it is.
    setResizeLimits (minimumWidth, minimumHeight + frame.getTopAndBottom(),
                     juce::jmax (minimumWidth, maximum.getWidth()),
                     juce::jmax (minimumHeight + frame.getTopAndBottom(), maximum.getHeight()));
}

// Closes nothing itself: the application receives the quit request and the window stays until it
// is deleted.
void MainWindow::closeButtonPressed()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

juce::StringArray MainWindow::getMenuBarNames()
{
    // The command targets that no window owns exist from the first menu on.
    API::ServerSelector::getInstance();
    UI::HomePageSelector::getInstance();

    // The order is fixed by the cases in getMenuForIndex, by fileMenuIndex and by
    // optionsMenuIndex. The names are translated on each call, so a new language shows as soon as
    // the bar asks again.
    return {TRANS ("File"), TRANS ("View"), TRANS ("Options"), TRANS ("Help")};
}

juce::PopupMenu MainWindow::makeMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLookAndFeel);
    return menu;
}

// Adds the commands in the order given. Each item is first made in a scratch menu, because its
// shortcut text can only be replaced on a copy of the finished item.
void MainWindow::addCommands (juce::PopupMenu& menu, std::initializer_list<juce::CommandID> ids)
{
    auto& commands = commandManager.get();

    for (const auto id : ids)
    {
        // The framework's command item, except that its shortcut is described in the user's language: the
        // framework writes "shortcut" in English.
        juce::PopupMenu made;
        made.addCommandItem (&commands, id);
        juce::PopupMenu::MenuItemIterator items (made);

        // The framework adds no item for an id that has no registered command, so such an id is
        // left out of the menu.
        if (! items.next())
            continue;

        auto item = items.getItem();
        item.shortcutKeyDescription = describeShortcuts (commands, id);
        menu.addItem (std::move (item));
    }
}

// Joins the texts of all keys assigned to the command; a command without keys gives an empty
// string. A single character is quoted and labelled, a longer text stands as it is: N and ctrl + O
// give "shortcut: 'N', ctrl + O".
juce::String MainWindow::describeShortcuts (juce::ApplicationCommandManager& manager, juce::CommandID id)
{
    juce::StringArray described;

    for (const auto& key : manager.getKeyMappings()->getKeyPressesAssignedToCommand (id))
    {
        const auto text = key.getTextDescriptionWithIcons();
        described.add (text.length() == 1 ? TRANS ("shortcut") + ": '" + text + "'" : text);
    }

    return described.joinIntoString (", ");
}

// Builds a new menu on every call, so ticks, recent files and the sign-in item reflect the state
// at that moment. An unknown index gives an empty menu.
juce::PopupMenu MainWindow::getMenuForIndex (int menuIndex, const juce::String&)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto menu = makeMenu();

    switch (menuIndex)
    {
        case 0:
            createFileMenu (menu);
            break;
        case 1:
            createViewMenu (menu);
            break;
        case 2:
            createOptionsMenu (menu);
            break;
        case 3:
            createHelpMenu (menu);
            break;
        default:
            break;
    }

    return menu;
}

void MainWindow::createFileMenu (juce::PopupMenu& menu)
{
    addCommands (menu, {CommandIDs::openProject});

    auto recent = makeMenu();
    auto recentCount = 0;

    if (mainComponent != nullptr)
    {
        // Must come before the items are added: an item's id is 100 plus the file's index, and a
        // later removal would shift the indices that openRecentFile receives.
        mainComponent->removeMissingRecentFiles();
        recentCount = mainComponent->addRecentFilesToMenu (recent);
    }

    if (recentCount > 0)
        recent.addSeparator();

    addCommands (recent, {CommandIDs::clearRecentFiles});
    // With no recent file the submenu is disabled, and the clear command inside it cannot be
    // reached either.
    menu.addSubMenu (TRANS ("Open Recent..."), recent, recentCount > 0);

    menu.addSeparator();
    addCommands (menu, {CommandIDs::importAudioFile, CommandIDs::exportAudio});
    menu.addSeparator();
    addCommands (menu, {CommandIDs::saveProject});
    menu.addSeparator();
    addCommands (menu, {CommandIDs::saveProjectAs});
    menu.addSeparator();

    // Only one of the two commands is offered, chosen by the sign-in state when the menu is built.
    if (mainComponent != nullptr)
        addCommands (menu, {mainComponent->isLoggedIn() ? CommandIDs::logOut : CommandIDs::logIn});
}

void MainWindow::createViewMenu (juce::PopupMenu& menu)
{
    addCommands (menu,
                 {CommandIDs::zoomIn, CommandIDs::zoomOut, CommandIDs::zoomReset, CommandIDs::zoomToSelection,
                  CommandIDs::centerAroundCurrentPosition, CommandIDs::moveLeft, CommandIDs::moveRight});
}

void MainWindow::createOptionsMenu (juce::PopupMenu& menu)
{
    addCommands (menu, {CommandIDs::selectAudioDevice, CommandIDs::playheadReturnOnStop});
    menu.addSeparator();

    auto scrolling = makeMenu();
    addCommands (scrolling,
                 {CommandIDs::noScrolling, CommandIDs::pageScrolling, CommandIDs::followPlayheadScrolling});
    menu.addSubMenu (TRANS ("Scrolling Options"), scrolling);

    auto automatic = makeMenu();
    addCommands (automatic, {CommandIDs::enableAutomaticExtraction});
    automatic.addSeparator();
    addCommands (automatic,
                 {CommandIDs::autoExtract4Stems, CommandIDs::autoExtractAcapella,
                  CommandIDs::autoExtractBacking, CommandIDs::autoExtractDrums, CommandIDs::autoExtractBass});
    menu.addSubMenu (TRANS ("Automatic separation options..."), automatic);

    auto algorithm = makeMenu();
    addCommands (algorithm, {CommandIDs::algorithmBasic, CommandIDs::algorithmAdvanced});
    menu.addSubMenu (TRANS ("Algorithm"), algorithm);

    auto languages = makeMenu();
    const auto currentId = languageManager->getCurrentLanguageId();

    // The item id is the language id itself, which menuItemSelected relies on; the language in
    // force is ticked.
    for (const auto& entry : getLanguageMenuEntries())
        languages.addItem (entry.id, languageManager->getDisplayName (entry.id), true, entry.id == currentId);

    menu.addSubMenu (TRANS ("Language"), languages);
}

void MainWindow::createHelpMenu (juce::PopupMenu& menu)
{
    addCommands (menu, {CommandIDs::showHelpTips, CommandIDs::reportIssue});
    menu.addSeparator();
    addCommands (menu, {CommandIDs::showAbout, CommandIDs::checkForUpdates});
}

// Handles the items that are not commands. The same number can mean different things in different
// menus, so the menu index is checked along with the id range.
void MainWindow::menuItemSelected (int itemId, int menuIndex)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (menuIndex == fileMenuIndex && itemId >= MainComponent::firstRecentFileItemId &&
        itemId <= MainComponent::lastRecentFileItemId)
    {
        // Id 103, for example, opens the file at index 3.
        if (mainComponent != nullptr)
            mainComponent->openRecentFile (itemId - MainComponent::firstRecentFileItemId);

        return;
    }

    // Relies on the language ids lying between english and japanese. Choosing the language already
    // in force asks nothing.
    if (menuIndex != optionsMenuIndex || itemId < language_ids::english || itemId > language_ids::japanese ||
        itemId == languageManager->getCurrentLanguageId())
        return;

    if (auto* displayer = UI::MessageDisplayer::getInstance())
    {
        // The answer may come after the window is gone, so the callback holds a weak reference
        // instead of this.
        juce::WeakReference<MainWindow> weakThis (this);
        displayer->showWarning (
            -1, TRANS ("This option requires the application to restart. All unsaved projects will be lost."),
            {}, [weakThis] (int result) { onRestartPromptClosed (weakThis, result != 0); }, TRANS ("Restart"),
            true, TRANS ("Cancel"));
    }

    // Only remembered here: changeLanguage applies it after a confirmed answer, and after a
    // refusal the language in force stays.
    pendingLanguageId = itemId;
}

// Any result other than 0 counts as consent. If the window no longer exists, the answer is
// dropped.
void MainWindow::onRestartPromptClosed (juce::WeakReference<MainWindow> window, bool result)
{
    if (auto* target = window.get())
        target->changeLanguage (result);
}

void MainWindow::changeLanguage (bool confirmed)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! confirmed)
        return;

    // Applied before anything is torn down, so a failure leaves the old content and its open
    // projects in place.
    if (! languageManager->applyLanguage (pendingLanguageId))
    {
        error_handler::ErrorHandler::getInstance().showError (
            exception::LanguageChangeError ("Language Change Error"),
            TRANS ("Language change has failed. If this continues, please contact support."), {});
        return;
    }

    // The framework keeps the typefaces it resolved, among them the one its default font stood for in
    // the old language, and the layouts it made with them: without this, text would keep the old
    // language's glyphs and spacing.
    ApplicationFonts::forgetResolvedFonts();

    // The old content goes first: it saves the window size the new one starts from.
    clearContentComponent();
    mainComponent.reset();
    // The document model belonged to the deleted content, so the new one starts with a new model.
    // Its views fetch their texts now, which is why the language is applied earlier.
    buildContent();
    updateLanguageUserProperty();
    // Makes the menu bar fetch its names again, now in the new language.
    menuItemsChanged();

    // The new content suspended analytics while it set itself up, as at start.
    resumeAnalytics();
}

void MainWindow::updateLanguageUserProperty()
{
    AnalyticsUserProperties::setProperty (
        AnalyticsUserProperties::interfaceLanguageKey,
        getLanguageTableName (languageManager->getCurrentLanguageId()).toLowerCase());
}

// Without content there is nothing to lose, so the answer is false.
bool MainWindow::hasUnsavedProjects() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    return mainComponent != nullptr && mainComponent->hasUnsavedProjects();
}

void MainWindow::openProject (const juce::File& projectFile)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (mainComponent != nullptr)
        mainComponent->openProject (projectFile);
}

void MainWindow::handleSignInCallback (const juce::String& redirectAddress)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (mainComponent != nullptr)
        mainComponent->handleSignInCallback (redirectAddress);
}
