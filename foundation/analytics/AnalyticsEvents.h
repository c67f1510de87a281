/*
 * Supplies the fixed text that usage events are built from, as compile-time constants with no
 * logic of their own. Names come in three shapes: single strings passed straight to a logger,
 * CommandEvent records from which commandEventName picks one string by invocation method, and
 * arrays read by a numeric type or format. The arrays do no range check and depend on position, so
 * a caller must keep its index inside them and entries must stay in the order of the numbers:
 * separation type 1 gives "extract_acapella", format index 3 gives "export_format_mp3".
 */
#pragma once

#include <array>

/** Every usage event name and parameter key, declared once and shared by all loggers. */
namespace analytics_events
{

/** The event type, which becomes the hit's category. */
enum EventType : int
{
    // The value travels as a plain int through logEvent, which uses this one when no type is
    // given. Events from logCommandEvent therefore carry 0, while the other types have to be
    // passed explicitly.
    triggerEvent = 0, // "Trigger"
    sessionEvent = 1, // "Session"
    exportEvent = 2,  // "Export"
    extractEvent = 3, // "Extract"
    errorEvent = 4    // "Error"
};

/** The names of one command's event by how it was invoked; nullptr where that way logs nothing. */
struct CommandEvent
{
    // The records below are filled by position, in the order key, menu, button, direct. Reordering
    // these members would still compile, since all four have the same type, but would log names
    // under the wrong invocation.
    const char* key;
    const char* menu;
    const char* button;
    // Covers invocations made by code rather than through a key press, a menu or a button. It is
    // nullptr in every record below except askImport.
    const char* direct;
};

// Session
inline constexpr const char* start = "start";
inline constexpr const char* stop = "stop";
inline constexpr const char* enableUsageAnalytics = "enable_usage_analytics";
inline constexpr const char* crash = "crash";

// Commands named by how they were invoked
inline constexpr CommandEvent askOpen{"key_ask_open", "menu_ask_open", "button_ask_open", nullptr};
// All four ways have a name here, so an import invoked directly from code is logged as
// "direct_ask_import", whereas a direct askOpen yields nullptr and logs nothing.
inline constexpr CommandEvent askImport{"key_ask_import", "menu_ask_import", "button_ask_import",
                                        "direct_ask_import"};
// With only the first two names set, a key press logs "key_save" and a menu choice logs
// "menu_save". Adding a button for this command would log nothing until the third entry is filled
// in.
inline constexpr CommandEvent save{"key_save", "menu_save", nullptr, nullptr};
inline constexpr CommandEvent saveAs{"key_save_as", "menu_save_as", nullptr, nullptr};
inline constexpr CommandEvent askExport{"key_ask_export", "menu_ask_export", "button_ask_export", nullptr};
inline constexpr CommandEvent zoomIn{"key_zoom_in", "menu_zoom_in", nullptr, nullptr};
inline constexpr CommandEvent zoomOut{"key_zoom_out", "menu_zoom_out", nullptr, nullptr};
inline constexpr CommandEvent zoomReset{"key_zoom_reset", "menu_zoom_reset", nullptr, nullptr};
inline constexpr CommandEvent zoomToSelection{"key_zoom_to_selection", "menu_zoom_to_selection", nullptr,
                                              nullptr};
inline constexpr CommandEvent centerAroundCurrentPosition{
    "key_center_around_current_position", "menu_center_around_current_position", nullptr, nullptr};
inline constexpr CommandEvent zoomMoveLeft{"key_zoom_move_left", "menu_zoom_move_left", nullptr, nullptr};
inline constexpr CommandEvent zoomMoveRight{"key_zoom_move_right", "menu_zoom_move_right", nullptr, nullptr};

// Commands that log one name however they were invoked
inline constexpr const char* menuRecentProjectsClear = "menu_recent_projects_clear";
// A plain string carries no invocation method, so it goes to logEvent directly and not through
// logCommandEvent, which takes a CommandEvent.
inline constexpr const char* menuSelectAudioDevice = "menu_select_audio_device";
inline constexpr const char* menuReturnOnStop = "menu_return_on_stop";
inline constexpr const char* menuLogin = "menu_login";
inline constexpr const char* menuLogout = "menu_logout";
inline constexpr const char* menuTooltipHelper = "menu_tooltip_helper";
inline constexpr const char* menuReportIssue = "menu_report_issue";
inline constexpr const char* menuHelp = "menu_help";
inline constexpr const char* menuAbout = "menu_about";
inline constexpr const char* menuCheckForUpdate = "menu_check_for_update";
inline constexpr const char* homepageSelection = "homepage_selection";

// Views
inline constexpr const char* loadSeparation = "load_separation";
inline constexpr const char* dragImport = "drag_import";

// Button trackers
inline constexpr const char* buttonBack = "button_back";
inline constexpr const char* buttonPlay = "button_play";
inline constexpr const char* buttonLoop = "button_loop";
inline constexpr const char* buttonSolo = "button_solo";
inline constexpr const char* buttonMute = "button_mute";
inline constexpr const char* buttonOriginalTrackSource = "button_original_track_source";
inline constexpr const char* buttonSeparationMenu = "button_separation_menu";
inline constexpr const char* buttonSeparationMenuCancelAll = "button_separation_menu_cancel_all";
inline constexpr const char* buttonSeparationMenuCancel = "button_separation_menu_cancel";

// Separation requests, by separation type 0 to 4
inline constexpr std::array<const char*, 5> extractBySeparationType{
    "extract_4_stems", "extract_acapella", "extract_backing", "extract_drums", "extract_bass"};

// Export
inline constexpr const char* exportFailed = "export_failed";
inline constexpr const char* exportSelectionOnly = "export_selection_only";
inline constexpr const char* exportSelectionWholeTrack = "export_selection_whole_track";
inline constexpr const char* exportTypeMix = "export_type_mix";
inline constexpr const char* exportFailedDueToWriterCreation = "export_failed_due_to_writer_creation";

/** By export format index 0 to 5 (WAV, AIFF, FLAC, MP3, Ogg Vorbis, NI Stem). */
inline constexpr std::array<const char*, 6> exportFormatByIndex{"export_format_wav",  "export_format_aiff",
                                                                "export_format_flac", "export_format_mp3",
                                                                "export_format_ogg",  "export_format_nistem"};

/** By stem type 0 to 4. */
inline constexpr std::array<const char*, 5> exportTypeByStemType{"export_type_vocals", "export_type_drums",
                                                                 "export_type_bass", "export_type_backing",
                                                                 "export_type_other"};

// Parameter keys and fixed values
inline constexpr const char* labelKey = "label";
inline constexpr const char* separationTypeKey = "separation_type";
inline constexpr const char* gainsModifiedKey = "gains_modified";
// The same text as the key, so a parameter made from the pair reads gains_modified =
// gains_modified and its presence carries the information.
inline constexpr const char* gainsModifiedValue = "gains_modified";
// Mixed case, unlike the other keys. The spelling is part of the data sent, so changing it would
// report a different parameter.
inline constexpr const char* buttonStateKey = "ButtonState";

} // namespace analytics_events
