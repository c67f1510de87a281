#pragma once

#include "app/DocumentModel.h"
#include "app/MainComponent.h"
#include "foundation/dialogs/WindowRepainter.h"
#include "foundation/platform/OwnedWindows.h"
#include "ui/LookAndFeelMenu.h"
#include "ui/languages/LanguageManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's only top-level window, with its menu bar (File, View, Options, Help).

    Applies the saved interface language before its content exists, shows the
    main component, turns the close button into the application's quit
    request, and builds the content again after the user changes the language.
*/
class MainWindow final : public juce::DocumentWindow, public juce::MenuBarModel
{
public:
    /** The window is named after the application; its title reads "KOVRA ZADER". */
    explicit MainWindow (const juce::String& name, DocumentModelFactory makeModel = makeDocumentModel);

    ~MainWindow() override;

    void closeButtonPressed() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;
    void menuItemSelected (int itemId, int menuIndex) override;

    void createFileMenu (juce::PopupMenu& menu);
    void createViewMenu (juce::PopupMenu& menu);
    void createOptionsMenu (juce::PopupMenu& menu);
    void createHelpMenu (juce::PopupMenu& menu);

    /** The answer to the restart question: a confirmed change applies the language and rebuilds the content.
     */
    void changeLanguage (bool confirmed);

    static void onRestartPromptClosed (juce::WeakReference<MainWindow> window, bool result);

    bool hasUnsavedProjects() const;
    void openProject (const juce::File& projectFile);
    void handleSignInCallback (const juce::String& redirectAddress);

    MainComponent* getMainComponent() const noexcept { return mainComponent.get(); }
    const LanguageManager& getLanguageManager() const noexcept { return *languageManager; }
    int getPendingLanguageId() const noexcept { return pendingLanguageId; }

    /** The index of the Options menu, whose "Language" items carry the language ids. */
    static constexpr int optionsMenuIndex = 2;

private:
    void buildContent();
    void applyResizeLimits();
    void updateLanguageUserProperty();
    void addCommands (juce::PopupMenu& menu, std::initializer_list<juce::CommandID> ids);

    /** The command's keys as a menu shows them, in the user's language ("shortcut: 'N'"). */
    static juce::String describeShortcuts (juce::ApplicationCommandManager& manager, juce::CommandID id);
    juce::PopupMenu makeMenu();

    juce::SharedResourcePointer<juce::ApplicationCommandManager> commandManager;

    // A browser sign-in under way must survive the content, which a language change rebuilds.
    juce::SharedResourcePointer<auth::Auth0> signIn;
    std::unique_ptr<MainComponent> mainComponent;
    std::unique_ptr<LanguageManager> languageManager;
    int pendingLanguageId = 0;
    UI::LookAndFeelMenu menuLookAndFeel;
    DocumentModelFactory makeModel;

    // What a closed menu, chooser or question covered is drawn again at once.
    UI::WindowRepainter windowRepainter;
    platform::OwnedWindows ownedWindows{*this};

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainWindow)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
