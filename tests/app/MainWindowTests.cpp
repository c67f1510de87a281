/*
 * Drives the main window as a user would, through its menus and confirmation dialogs, and checks
 * what it shows, stores and rebuilds. Menus are asked for by index and copied into plain items,
 * while choices are sent back through menuItemSelected with an item id. The window's size and
 * language pass between runs through the user settings, so tests write them before making a window
 * and read them again after destroying it. A language change is confirmed in a dialog and replaces
 * the content component, so pointers to the old content must not be used afterwards. The last test
 * needs a private display and a second thread to catch the moment the web engine starts.
 */
#include "foundation/commands/CommandIDs.h"
#include "foundation/commands/CommandManagerTarget.h"
#include "foundation/fonts/ApplicationFonts.h"
#include "foundation/platform/ProcFile.h"
#include "foundation/platform/WebViewHelper.h"
#include "service/auth/TokenStore.h"
#include "support/PrivateDisplay.h"
#include "support/XEvents.h"
#include "support/app/ShellFixture.h"
#include "support/service/auth/AuthTestSupport.h"
#include "ui/LookAndFeelKovraStems.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <unistd.h>

namespace
{
using test_support::ShellFixture;
using MainWindowTest = ShellFixture;

/** Owns the project model's File commands, as the project model will. */
class FileCommandsStandIn final : public command_manager::CommandManagerTarget
{
public:
    // Registered for the object's whole lifetime, so the commands have an owner as long as a test
    // holds it. The destructor must take the registration back, or the target would be left
    // registered after the object is gone.
    FileCommandsStandIn() { registerTarget (*this); }
    ~FileCommandsStandIn() override { unregisterTarget(); }

    void getAllCommands (juce::Array<juce::CommandID>& commands) override
    {
        commands.addArray ({CommandIDs::openProject, CommandIDs::clearRecentFiles,
                            CommandIDs::importAudioFile, CommandIDs::saveProject, CommandIDs::saveProjectAs});
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        command_manager::fillCommandInfo (id, info);
    }

    // Reports each command as handled without doing anything, since the tests look at the menus
    // and not at the commands' effects.
    bool perform (const InvocationInfo&) override { return true; }
};

// A flat copy of one menu entry that stays valid after the menu it came from is destroyed.
struct Item
{
    int id;
    juce::String text;
    bool enabled;
    bool ticked;
    bool separator;
};

// The iterator stays on the menu's own level, so a submenu shows up as a single item and its
// contents have to be read with a second call.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({item.itemID, item.text, item.isEnabled, item.isTicked, item.isSeparator});
    }

    return items;
}

// Searches one level and skips plain entries with the same text. The result points into the given
// menu, so the menu must outlive it; null means that no submenu has this title.
const juce::PopupMenu::Item* findSubMenu (const juce::PopupMenu& menu, const juce::String& title)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == title)
            return &it.getItem();

    return nullptr;
}

/** The web engine's helpers this process has started, by pid. */
std::vector<int> webEngineHelpers()
{
    std::vector<int> children;

    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();

        // Under /proc the directories with purely numeric names are the processes, and the name is
        // the pid.
        if (! name.containsOnly ("0123456789"))
            continue;

        const auto read = [&name] (const char* file)
        { return platform::readProcFile ("/proc/" + name.toStdString() + "/" + file); };
        // After the last closing parenthesis come the state letter and then the parent's pid: "42
        // (web helper) S 17 0" leaves "S", "17", "0", so fields[1] is 17. Cutting at the last
        // parenthesis also copes with a command name that contains one. A text with fewer than two
        // fields is passed over.
        const auto stat = read ("stat");

        // The parent's pid follows the command name, which is in parentheses and may hold blanks.
        const auto fields = juce::StringArray::fromTokens (
            juce::String (stat).fromLastOccurrenceOf (")", false, false).trim(), false);

        // Its arguments are apart by zero bytes.
        if (fields.size() > 1 && fields[1].getIntValue() == (int)::getpid() &&
            read ("cmdline").find (platform::WebViewHelper::argument) != std::string::npos)
            children.push_back (name.getIntValue());
    }

    return children;
}

// Separators get a visible mark of their own, so a comparison of the texts also checks where the
// lines stand.
juce::StringArray textsOf (const std::vector<Item>& items)
{
    juce::StringArray texts;

    for (const auto& item : items)
        texts.add (item.separator ? "---" : item.text);

    return texts;
}
} // namespace

TEST_F (MainWindowTest, StartsAtTheSavedSizeAndSavesItOnClose)
{
    struct Case
    {
        int savedWidth, savedHeight; // 0: nothing saved
        int width, height;
    };

    // The order matters: the first case needs settings without a saved size, and closing its
    // window writes one. The second case then overwrites both values.
    for (const auto& c : {Case{0, 0, 1100, 706}, Case{1200, 750, 1200, 750}})
    {
        SCOPED_TRACE (c.width);

        if (c.savedWidth > 0)
        {
            userSettings().setValue (settings_keys::windowWidth, c.savedWidth);
            userSettings().setValue (settings_keys::windowHeight, c.savedHeight);
        }

        auto window = makeWindow();
        auto* content = window->getMainComponent();
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (window->getContentComponent(), content);
        EXPECT_EQ (window->getName(), "KOVRA ZADER");
        EXPECT_EQ (content->getWidth(), c.width);
        EXPECT_EQ (content->getHeight(), c.height);
        EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), 975);
        EXPECT_GE (window->getConstrainer()->getMinimumHeight(), 570);

        // Destroying the window is what stores its size, so the settings are read only after this.
        window.reset();
        EXPECT_EQ (userSettings().getIntValue (settings_keys::windowWidth), c.width);
        EXPECT_EQ (userSettings().getIntValue (settings_keys::windowHeight), c.height);
    }

    // Writes out any pending changes, so that the check for the file does not depend on a delayed
    // save.
    ASSERT_TRUE (userSettings().saveIfNeeded());
    const auto file =
        test_support::getTemporaryHome().getChildFile (".config/KOVRA4STEMS/KOVRA4STEMS.settings");
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (MainWindowTest, SavedLanguageNamesTheMenusAndTicksItsItem)
{
    struct Case
    {
        int saved; // 0: no setting
        juce::StringArray names;
        int ticked; // 0: none
    };

    // Neither 1002 nor 7 brings up a language of its own: the menus stay English and no item is
    // ticked. With no setting at all English is in force as 1000 and is ticked.
    const Case cases[] = {
        {0, {"File", "View", "Options", "Help"}, 1000},
        {1001, {"Archivo", "Ver", "Opciones", "Ayuda"}, 1001},
        {1002, {"File", "View", "Options", "Help"}, 0},
        {7, {"File", "View", "Options", "Help"}, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.saved);

        // Removing the key matters because the fixture's settings outlive each window, and an
        // earlier window may have stored a language.
        if (c.saved != 0)
            userSettings().setValue (settings_keys::language, c.saved);
        else
            userSettings().removeValue (settings_keys::language);

        auto window = makeWindow();
        EXPECT_EQ (window->getMenuBarNames(), c.names);

        {
            // The block ends before the window is reset, so the menu copies are gone by the time
            // the window is destroyed.
            const auto options = window->getMenuForIndex (MainWindow::optionsMenuIndex, {});
            // The submenu's title is itself translated, so it has to be looked up under the name
            // used by the current language. The language names inside it are the same in all
            // cases.
            const auto* languages = findSubMenu (options, c.saved == 1001 ? "Idioma" : "Language");
            ASSERT_NE (languages, nullptr);

            const auto items = itemsOf (*languages->subMenu);
            EXPECT_EQ (textsOf (items),
                       juce::StringArray (juce::String ("English"), juce::String::fromUTF8 ("Espa\xc3\xb1ol"),
                                          juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e")))
                << textsOf (items).joinIntoString ("|");

            // The item ids are the language ids. A c.ticked of 0 equals none of them, so the loop
            // then demands that nothing is ticked.
            for (const auto& item : items)
                EXPECT_EQ (item.ticked, item.id == c.ticked) << item.id;
        }

        window.reset();
        // Closing writes 1000 where nothing was stored, but leaves an id such as 1002 or 7 as it
        // was. It is not replaced by the language that was shown in its place.
        EXPECT_EQ (userSettings().getIntValue (settings_keys::language, 0), c.saved != 0 ? c.saved : 1000);
    }
}

TEST_F (MainWindowTest, OpenRecentListsOnlyFilesThatStillExist)
{
    const auto folder = test_support::getTemporaryHome().getChildFile ("projects");
    std::array<juce::File, 3> files{folder.getChildFile ("a.kov4r"), folder.getChildFile ("b.kov4r"),
                                    folder.getChildFile ("c.kov4r")};

    for (const auto& file : files)
    {
        ASSERT_TRUE (file.create());
        state->recent.add (file);
    }

    auto window = makeWindow();
    // Kept alive to the end of the test because the menu is built several times, and its "Clear
    // menu" entry belongs to a command that this object owns.
    const FileCommandsStandIn fileCommands;
    // Deleted after the window is made, so the list must be checked against the disk when the menu
    // is built and not just at the start.
    ASSERT_TRUE (files[1].deleteFile());

    // Builds the File menu anew and returns copies, since the submenu pointer is valid only while
    // fileMenu exists. A missing submenu comes back as disabled and empty.
    auto recentOf = [&window]
    {
        const auto fileMenu = window->getMenuForIndex (0, {});
        const auto* recent = findSubMenu (fileMenu, "Open Recent...");
        return recent != nullptr ? std::make_pair (recent->isEnabled, itemsOf (*recent->subMenu))
                                 : std::make_pair (false, std::vector<Item>());
    };

    auto [enabled, items] = recentOf();
    EXPECT_TRUE (enabled);
    EXPECT_EQ (textsOf (items), juce::StringArray ({"a.kov4r", "c.kov4r", "---", "Clear menu"}));
    // Guards the two index accesses below, which would otherwise read past the end.
    ASSERT_GE (items.size(), 2u);
    // Ids count from 100 over the files that are listed, not over those remembered. With b.kov4r
    // gone, c.kov4r moves up to 101 although it was added third.
    EXPECT_EQ (items[0].id, 100);
    EXPECT_EQ (items[1].id, 101);

    // The id must be translated through the same shortened list: 101 is index 1 and opens c.kov4r.
    // Counting in the full list would give the deleted b.kov4r.
    window->menuItemSelected (101, 0);
    EXPECT_EQ (state->opened, juce::Array<juce::File> ({files[2]}));

    // An index the list no longer has is ignored.
    window->menuItemSelected (105, 0);
    EXPECT_EQ (state->opened.size(), 1);

    for (const auto& file : files)
        file.deleteFile();

    // With no file left the submenu is disabled and its separator disappears too, so only the
    // clear entry remains.
    std::tie (enabled, items) = recentOf();
    EXPECT_FALSE (enabled);
    EXPECT_EQ (textsOf (items), juce::StringArray ({"Clear menu"}));
}

TEST_F (MainWindowTest, HelpMenuListsTheHelpCommands)
{
    auto window = makeWindow();
    const auto help = window->getMenuForIndex (3, {});
    const auto texts = textsOf (itemsOf (help));
    // indexOf gives -1 for a text that is not there, so if both were missing the comparison would
    // be -1 against 0 and fail.
    EXPECT_EQ (texts.indexOf ("Report an issue..."), texts.indexOf ("Show Help Tips") + 1);
    // The step of 2 leaves exactly one entry between the two, so with the report entry at 3 the
    // about entry is expected at 5.
    EXPECT_EQ (texts.indexOf ("About KOVRA ZADER"), texts.indexOf ("Report an issue...") + 2);
}

TEST_F (MainWindowTest, FileMenuOffersLogOutOnlyWhileSignedIn)
{
    auto window = makeWindow();
    // Builds the menu again on each call, so the change of the last entry shows that the sign-in
    // state is read when the menu is made.
    auto lastItem = [&window] { return itemsOf (window->getMenuForIndex (0, {})).back().text; };

    EXPECT_EQ (lastItem(), "Log In");

    ASSERT_TRUE (auth::storeAccessToken (auth_test::makeTokenExpiringIn (3600)));
    EXPECT_EQ (lastItem(), "Log Out");
}

TEST_F (MainWindowTest, LanguageChangeAsksFirstAndRebuildsTheContent)
{
    auto window = makeWindow();
    auto* firstContent = window->getMainComponent();
    // Differs from the starting size of 1100 x 706, so finding 1200 x 750 after the rebuild proves
    // that the size was carried over to the new content.
    firstContent->setSize (1200, 750);

    // Neither the language in force nor an id outside the table asks anything.
    window->menuItemSelected (1000, MainWindow::optionsMenuIndex);
    window->menuItemSelected (999, MainWindow::optionsMenuIndex);
    EXPECT_EQ (dialogUnder (0), nullptr);
    EXPECT_EQ (window->getPendingLanguageId(), 1000);

    window->menuItemSelected (1001, MainWindow::optionsMenuIndex);
    ASSERT_NE (dialogUnder (0), nullptr);
    answer (0, false); // Cancel
    // The same pointer shows that cancelling leaves the content as it was and does not rebuild it.
    EXPECT_EQ (window->getMainComponent(), firstContent);
    EXPECT_EQ (window->getLanguageManager().getCurrentLanguageId(), 1000);
    EXPECT_EQ (window->getMenuBarNames()[0], "File");

    // Choosing the language again after a cancel must ask again, so the cancelled choice may not
    // linger as the pending one.
    window->menuItemSelected (1001, MainWindow::optionsMenuIndex);
    answer (0, true); // Restart
    // One model was made for the first content and one for its replacement. The count is used
    // because the old content's pointer is no longer valid to compare with.
    EXPECT_EQ (state->modelsMade, 2);
    ASSERT_NE (window->getMainComponent(), nullptr);
    EXPECT_EQ (window->getContentComponent(), window->getMainComponent());
    EXPECT_EQ (window->getLanguageManager().getCurrentLanguageId(), 1001);
    EXPECT_EQ (window->getMenuBarNames()[0], "Archivo");
    EXPECT_EQ (window->getMainComponent()->getWidth(), 1200);
    EXPECT_EQ (window->getMainComponent()->getHeight(), 750);
    // The window is still open here, so the new language is stored by the change itself and not
    // first on closing.
    EXPECT_EQ (userSettings().getIntValue (settings_keys::language), 1001);
}

// A language chosen in the running program draws as after a fresh start in it: the framework's own texts
// (the choosers, their prompts, the menu bar, the time display) in a font with that language's glyphs and
// spacing, and a chooser's name label as wide as its text.
TEST_F (MainWindowTest, ALanguageChosenInTheRunningProgramDrawsAsAfterAFreshStartInIt)
{
    // Declared before the window so that it is destroyed after it, because the components draw
    // through it.
    UI::LookAndFeelKovraStems lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    auto window = makeWindow();

    // Makes a new font each time, so the answer is the typeface that the default font resolves to
    // now and not one resolved before a switch.
    const auto defaultFontFamily = [] { return juce::Font (15.0f).getTypefacePtr()->getName(); };
    const auto englishFamily = defaultFontFamily();
    const auto japaneseFamily = ApplicationFonts::getMsGothicFont().getTypefaceName();
    // If both languages used the same family, the checks after each switch would pass without
    // proving anything.
    ASSERT_NE (englishFamily, japaneseFamily);

    const auto nameLabelFitsItsText = []
    {
        juce::FileBrowserComponent browser (
            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
            juce::File::getSpecialLocation (juce::File::tempDirectory), nullptr, nullptr);
        browser.setSize (600, 400);

        // The name label is recognised by being attached to another component, which the chooser's
        // other labels are expected not to be.
        for (auto* child : browser.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child);
                label != nullptr && label->getAttachedComponent() != nullptr)
            {
                const auto text = label->getText();
                const auto font = ApplicationFonts::getFontShowing (text, label->getFont());
                // The borders are taken off first, because the text has just the inner width to
                // fit in. The width is measured in the font that can show the text, which may
                // differ from the label's own.
                return (float)(label->getWidth() - label->getBorderSize().getLeftAndRight()) >=
                       font.getStringWidthFloat (text);
            }

        // No attached label was found, which counts as a failure and not as nothing to check.
        return false;
    };

    // A text drawn in the default font by each of the framework's drawing calls that keep their layouts,
    // and as laid out afresh: the same pixels, unless a layout made with the old language's font is reused.
    const auto drawnAsLaidOutNow = []
    {
        const juce::Font font (20.0f);
        const juce::String text ("00:00:000");
        const juce::Rectangle<int> area (200, 30);
        const auto width = (float)area.getWidth();
        const auto height = (float)area.getHeight();

        // Each pair draws the same text at the same place, once through the graphics call that may
        // reuse a stored layout and once through a layout built on the spot. The positions and
        // widths of both halves must stay equal, or the pictures differ for reasons unrelated to
        // the font.
        const struct
        {
            std::function<void (juce::Graphics&)> cached;
            std::function<void (juce::GlyphArrangement&)> fresh;
        } calls[] = {
            {[&] (juce::Graphics& g) { g.drawSingleLineText (text, 4, 22); },
             [&] (juce::GlyphArrangement& a) { a.addLineOfText (font, text, 4.0f, 22.0f); }},
            {[&] (juce::Graphics& g) { g.drawMultiLineText (text, 4, 22, area.getWidth()); },
             [&] (juce::GlyphArrangement& a)
             { a.addJustifiedText (font, text, 4.0f, 22.0f, width, juce::Justification::left, 0.0f); }},
            {[&] (juce::Graphics& g) { g.drawText (text, area, juce::Justification::centred, false); },
             [&] (juce::GlyphArrangement& a)
             {
                 // Laid out from the origin first and then moved to the centre of the area, which
                 // together match what drawText does for a centred text.
                 a.addCurtailedLineOfText (font, text, 0.0f, 0.0f, width, false);
                 a.justifyGlyphs (0, a.getNumGlyphs(), 0.0f, 0.0f, width, height,
                                  juce::Justification::centred);
             }},
            {[&] (juce::Graphics& g) { g.drawFittedText (text, area, juce::Justification::centred, 1); },
             [&] (juce::GlyphArrangement& a)
             { a.addFittedText (font, text, 0.0f, 0.0f, width, height, juce::Justification::centred, 1); }},
        };

        for (const auto& call : calls)
        {
            // Both images start out cleared, so pixels that neither call touches compare as equal.
            juce::Image drawn (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
            juce::Image laidOut (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
            {
                juce::Graphics g (drawn);
                g.setFont (font);
                call.cached (g);
            }
            {
                juce::Graphics g (laidOut);
                juce::GlyphArrangement arrangement;
                call.fresh (arrangement);
                arrangement.draw (g);
            }

            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                    if (drawn.getPixelAt (x, y) != laidOut.getPixelAt (x, y))
                        return false;
        }

        return true;
    };
    // Besides checking the starting state, this run fills the framework's layout store in the
    // first language. Without it the first switch would have no old layout to reuse by mistake.
    EXPECT_TRUE (drawnAsLaidOutNow());

    // Starting from English, each step changes to the other font family. Going back to 1003 a
    // second time also catches layouts left over from its first use.
    const struct
    {
        int language;
        juce::String family;
    } switches[] = {
        {1003, japaneseFamily}, {1001, englishFamily}, {1003, japaneseFamily}, {1000, englishFamily}};

    for (const auto& change : switches)
    {
        SCOPED_TRACE (change.language);
        window->menuItemSelected (change.language, MainWindow::optionsMenuIndex);
        answer (0, true); // Restart
        ASSERT_EQ (window->getLanguageManager().getCurrentLanguageId(), change.language);

        EXPECT_EQ (defaultFontFamily(), change.family);
        // Looked up again in each round instead of being kept, since a restart may replace what
        // the window holds.
        auto* menuBar = dynamic_cast<juce::MenuBarComponent*> (window->getMenuBarComponent());
        ASSERT_NE (menuBar, nullptr);
        EXPECT_EQ (lookAndFeel.getMenuBarFont (*menuBar, 0, {}).getTypefacePtr()->getName(), change.family);
        EXPECT_TRUE (nameLabelFitsItsText());
        EXPECT_TRUE (drawnAsLaidOutNow()) << "a text keeps the old language's layout";
    }

    // The order matters: the window goes while its look-and-feel is still in place, then the
    // default is reset before the local object is destroyed. Clearing the typeface cache last
    // keeps this test's fonts from reaching the next one.
    window.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

TEST_F (MainWindowTest, IsPaintedBeforeTheHomePagesEngineStarts)
{
    constexpr int displayWidth = 1600, displayHeight = 1000;
    ASSERT_TRUE (test_support::usePrivateDisplay (displayWidth, displayHeight)) << "no display of its own";

    // The window opens in the middle of the display, whose middle row is the empty screen's colour
    // until the window is painted there.
    const auto row = displayHeight / 2;
    // Taken before the window exists, as the reference for what counts as unpainted.
    const auto emptyScreen = test_support::x11::pixelsAt (0, row, displayWidth);
    ASSERT_FALSE (emptyScreen.empty());
    // Counts the pixels on the row that differ from the first pixel of the empty screen. This
    // relies on the empty row being one colour throughout.
    const auto paintedPixels = [&]
    {
        const auto pixels = test_support::x11::pixelsAt (0, row, displayWidth);
        return (int)std::count_if (pixels.begin(), pixels.end(),
                                   [&] (long pixel) { return pixel != emptyScreen[0]; });
    };

    // The moment the engine's helper appears the framework
    // holds the message thread until the helper answers, so what the display shows then stays.
    const auto before = webEngineHelpers();
    // Both values cross between the watcher and this thread, hence the atomics. A paintedAtStart
    // still at -1 means that no helper was seen, and it fails the final comparison.
    std::atomic<bool> stop{false};
    std::atomic<int> paintedAtStart{-1};
    // A separate thread is needed because the message thread is blocked at the very moment to be
    // measured.
    std::thread watcher (
        [&]
        {
            while (! stop)
            {
                // Helpers that were running before the window was made are left out, so that one
                // started earlier in this process is not mistaken for the new one.
                for (const auto child : webEngineHelpers())
                    if (std::find (before.begin(), before.end(), child) == before.end())
                    {
                        // Measured on the first sighting and then finished, so later painting
                        // cannot improve the result.
                        paintedAtStart = paintedPixels();
                        return;
                    }

                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    auto window = makeWindow();
    const auto engineStarted = test_support::pumpMessagesUntil (
        [&] {
            return window->getMainComponent()->getCentralFrame()->getWebBrowser().getNativeBrowser() !=
                   nullptr;
        });
    // Set before joining, because a watcher that found no helper would otherwise loop for ever.
    // Both steps come before the assertions: a failed one leaves the function, and destroying a
    // thread that is not joined ends the program.
    stop = true;
    watcher.join();

    ASSERT_TRUE (engineStarted);
    // Shows that the window does reach the middle row at some point, so a low count at the
    // engine's start means that the painting was late and not that the wrong row was watched.
    ASSERT_TRUE (test_support::pumpMessagesUntil ([&] { return paintedPixels() > window->getWidth() / 2; }))
        << "the window never shows on the display's middle row";
    // Half the width leaves room for window pixels that happen to match the empty screen. For a
    // window 1100 wide, at least 550 pixels must already have changed.
    EXPECT_GE (paintedAtStart, window->getWidth() / 2)
        << "the window was not painted when the engine started";
}
