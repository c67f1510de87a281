#pragma once

#include <array>
#include <juce_gui_basics/juce_gui_basics.h>

/** Every command of the application; menus, keys and buttons invoke them by these ids. */
enum CommandIDs : juce::CommandID
{
    openProject = 0x30000,
    clearRecentFiles = 0x30001,
    importAudioFile = 0x30002,
    exportAudio = 0x30003,
    saveProject = 0x30004,
    saveProjectAs = 0x30005,
    selectAudioDevice = 0x30006,
    playheadReturnOnStop = 0x30007,
    enableAutomaticExtraction = 0x30008,
    autoExtract4Stems = 0x30009,
    autoExtractAcapella = 0x3000A,
    autoExtractBacking = 0x3000B,
    autoExtractDrums = 0x3000C,
    autoExtractBass = 0x3000D,
    algorithmBasic = 0x3000E,
    algorithmAdvanced = 0x3000F,
    noScrolling = 0x30010,
    pageScrolling = 0x30011,
    followPlayheadScrolling = 0x30012,
    zoomIn = 0x30013,
    zoomOut = 0x30014,
    zoomReset = 0x30015,
    zoomToSelection = 0x30016,
    centerAroundCurrentPosition = 0x30017,
    moveLeft = 0x30018,
    moveRight = 0x30019,
    showHelpTips = 0x3001A,
    reportIssue = 0x3001B,
    showHelp = 0x3001C,
    showAbout = 0x3001D,
    checkForUpdates = 0x3001E,
    logIn = 0x3001F,
    logOut = 0x30020,
    useTestingServers = 0x30022,
    useInsidersServers = 0x30023,
    useInsidersAServers = 0x30024,
    useInsidersBServers = 0x30025,
    useProdServers = 0x30026,
    useProdAServers = 0x30027,
    useProdBServers = 0x30028,
    useTestingHomePage = 0x30029,
    useInsidersHomePage = 0x3002A,
    useProdHomePage = 0x3002B,
    refreshHomePage = 0x3002C
};

namespace command_manager
{

/** A default key of a command: a character code and the framework's modifier flags. */
struct DefaultKey
{
    int keyCode = 0;
    int modifiers = 0;
};

/** What the key-mapping editor and the menus show of one command, and its default keys. */
struct CommandDescription
{
    CommandIDs id;
    const char* shortName;
    const char* description;
    const char* category;
    std::array<DefaultKey, 2> keys; // unused slots have key code 0
    bool hidden;                    // hidden from the key-mapping editor
};

/** The whole command table, in id order. */
extern const std::array<CommandDescription, 44> commandTable;

/** The table entry of an id, or nullptr for an id that is not a command of the application. */
const CommandDescription* findCommand (juce::CommandID id) noexcept;

/** Fills the framework's command information of an id from the table.

    The texts are translated, except those of the "Server" and "HomePage"
    categories, which only the developers see. An id missing from the table
    leaves the information unchanged.
*/
void fillCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info);

} // namespace command_manager
