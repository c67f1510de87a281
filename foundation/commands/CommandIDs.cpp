/*
 * Describes the application's commands in one constant table and copies a row into JUCE's command
 * info on request. fillCommandInfo looks the row up through findCommand, translates its texts
 * unless the category is a developer one, then adds its default keys. The table is never modified,
 * so pointers returned by findCommand stay valid while the program runs. Its declared size has to
 * follow the number of rows: too small does not compile, and too large leaves blank rows at the
 * end.
 */
#include "foundation/commands/CommandIDs.h"

#include <algorithm>

namespace command_manager
{

namespace
{
constexpr const char* fileCategory = "File";
constexpr const char* optionsCategory = "Options";
constexpr const char* viewCategory = "View";
constexpr const char* helpCategory = "Help";
// This category and the next also switch translation off for their rows, through
// isDeveloperCategory.
constexpr const char* serverCategory = "Server";
constexpr const char* homePageCategory = "HomePage";

// JUCE's commandModifier is the Command key on macOS and Ctrl elsewhere, so one table serves all
// platforms. The three values are bit flags and combine with |, as in ctrl | shift for Save As.
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

// Two empty slots, which fillCommandInfo skips because their key code is 0.
constexpr std::array<DefaultKey, 2> noKeys{};

constexpr std::array<DefaultKey, 2> key (int keyCode, int modifiers = 0)
{
    // The outer braces belong to std::array and the next pair to the built-in array inside it; the
    // innermost ones each make one DefaultKey.
    return {{{keyCode, modifiers}, {}}};
}

// Expects the untranslated category from the table, since a translated text might no longer match.
bool isDeveloperCategory (const char* category)
{
    // Wrapping one side in juce::String compares the characters; comparing two const char* values
    // would compare addresses.
    return juce::String (category) == serverCategory || juce::String (category) == homePageCategory;
}
} // namespace

// clang-format off
const std::array<CommandDescription, 44> commandTable { {
    { openProject, "Open...", "Open a project", fileCategory, key ('o', ctrl), false },
    { clearRecentFiles, "Clear menu", "Clear recent files", fileCategory, noKeys, false },
    { importAudioFile, "Import File...", "Import an audio file", fileCategory, { { { 'i', ctrl }, { 'n', ctrl } } }, false },
    { exportAudio, "Export", "Export to an audio file", fileCategory, key ('e', ctrl), false },
    { saveProject, "Save", "Save project", fileCategory, key ('s', ctrl), false },
    { saveProjectAs, "Save As...", "Save project as", fileCategory, key ('s', ctrl | shift), false },
    { selectAudioDevice, "Select Audio Device...", "Select Audio Device...", optionsCategory, noKeys, false },
    { playheadReturnOnStop, "Playhead Return On Stop", "Playhead Return On Stop", optionsCategory, key ('n'), false },
    { enableAutomaticExtraction, "Enable Automatic Extraction", "Enable Automatic Extraction", optionsCategory, noKeys, false },
    { autoExtract4Stems, "4 Stems", "4 Stems extraction", optionsCategory, noKeys, false },
    { autoExtractAcapella, "Acapella", "Acapella extraction", optionsCategory, noKeys, false },
    { autoExtractBacking, "Backing", "Backing extraction", optionsCategory, noKeys, false },
    { autoExtractDrums, "Drums", "Drums extraction", optionsCategory, noKeys, false },
    { autoExtractBass, "Bass", "Bass extraction", optionsCategory, noKeys, false },
    { algorithmBasic, "Basic", "", optionsCategory, noKeys, false },
    { algorithmAdvanced, "Advanced", "", optionsCategory, noKeys, false },
    { noScrolling, "No Scrolling", "No Scrolling", optionsCategory, noKeys, false },
    { pageScrolling, "Page Scrolling", "Page Scrolling", optionsCategory, noKeys, false },
    { followPlayheadScrolling, "Follow Playhead Scrolling", "Follow Playhead Scrolling", optionsCategory, noKeys, false },
    { zoomIn, "Zoom In", "Zoom In", viewCategory, key ('t'), false },
    { zoomOut, "Zoom Out", "Zoom Out", viewCategory, key ('r'), false },
    { zoomReset, "Zoom Reset", "Zoom Reset", viewCategory, key ('a', alt), false },
    { zoomToSelection, "Zoom To Selection", "Zoom To Selection", viewCategory, key ('l', alt), false },
    { centerAroundCurrentPosition, "Center Around Current Position", "Center Around Current Position", viewCategory, key ('r', alt), false },
    { moveLeft, "Move Left", "Move Left", viewCategory, key ('e'), false },
    { moveRight, "Move Right", "Move Right", viewCategory, key ('y'), false },
    { showHelpTips, "Show Help Tips", "Show Help Tips", helpCategory, noKeys, true },
    { reportIssue, "Report an issue...", "Report an issue...", helpCategory, noKeys, true },
    { showHelp, "KOVRA ZADER Help", "KOVRA ZADER Help", helpCategory, noKeys, true },
    { showAbout, "About KOVRA ZADER", "About KOVRA ZADER", helpCategory, noKeys, false },
    { checkForUpdates, "Check for updates...", "Check for updates...", fileCategory, noKeys, false },
    { logIn, "Log In", "Log In", fileCategory, noKeys, true },
    { logOut, "Log Out", "Log Out", fileCategory, noKeys, true },
    { useTestingServers, "Testing", "Use testing servers", serverCategory, noKeys, false },
    { useInsidersServers, "Insiders", "Use insiders servers", serverCategory, noKeys, false },
    { useInsidersAServers, "Insiders A", "Use insiders A servers", serverCategory, noKeys, false },
    { useInsidersBServers, "Insiders B", "Use insiders B servers", serverCategory, noKeys, false },
    { useProdServers, "Prod", "Use prod servers", serverCategory, noKeys, false },
    { useProdAServers, "Prod A", "Use prod A servers", serverCategory, noKeys, false },
    { useProdBServers, "Prod B", "Use prod B servers", serverCategory, noKeys, false },
    { useTestingHomePage, "Testing", "Use testing home page", homePageCategory, noKeys, false },
    { useInsidersHomePage, "Insiders", "Use insiders home page", homePageCategory, noKeys, false },
    { useProdHomePage, "Prod", "Use prod home page", homePageCategory, noKeys, false },
    { refreshHomePage, "Refresh Home Page", "Refresh Home Page", homePageCategory, noKeys, false },
} };
// clang-format on

const CommandDescription* findCommand (juce::CommandID id) noexcept
{
    // A linear search in table order, so if an id were listed twice the first row would win.
    const auto found = std::find_if (commandTable.begin(), commandTable.end(),
                                     [id] (const CommandDescription& entry) { return entry.id == id; });
    // Turns the iterator into a plain pointer into the table, which the caller must not delete.
    return found != commandTable.end() ? &*found : nullptr;
}

// An id without a row leaves info exactly as it was passed in, so the caller sees no error.
void fillCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const auto* entry = findCommand (id);

    if (entry == nullptr)
        return;

    // Decided once from the raw category and applied to all three texts. Zoom In goes through the
    // translation, while the server row "Testing" shows as written in the table.
    const auto translated = ! isDeveloperCategory (entry->category);
    // juce::translate returns the source text itself when no translation is found, so an
    // untranslated entry still gets a readable label.
    auto text = [translated] (const char* source)
    { return translated ? juce::translate (source) : juce::String (source); };

    // setInfo replaces the whole flags value, so states such as ticked or disabled have to be set
    // after this call or they are lost.
    info.setInfo (text (entry->shortName), text (entry->description), text (entry->category),
                  entry->hidden ? juce::ApplicationCommandInfo::hiddenFromKeyEditor : 0);

    for (const auto& k : entry->keys)
        if (k.keyCode != 0)
            info.addDefaultKeypress (k.keyCode, juce::ModifierKeys (k.modifiers));
}

} // namespace command_manager
